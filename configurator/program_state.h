#pragma once
// Zero-fills every piece of static state, as at program start, so tests can begin each case
// from a fresh program.
void ResetProgramState();
