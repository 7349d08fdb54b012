#pragma once
// The program's whole life: start the platform, restore the state, run, save, end.
// 0 after a normal end, -1 when the platform can't start.
int WinMain();

// Defaults, then the state file over them, then the fixed assets.
void Initialize();

extern const char* const kWindowTitle;
