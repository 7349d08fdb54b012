#pragma once
#include <cstdint>

extern unsigned char keyStates[256];
extern int32_t lastFrameEnd;

// Runs frames until the window closes, Escape is down or the keyboard can't be read.
void MainLoop();

// One frame, from the keyboard read to the flip. False when the run is to end.
bool RunFrame();

void StepHighlightPulse();

void ResetFrameLoopState();
