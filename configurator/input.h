#pragma once
#include <cstdint>

// Pointer state of the current frame; never saved.
extern int32_t mouseX;
extern int32_t mouseY;
extern int32_t pressHeldFrames;

// Hover pictures, button presses, panel closing and the click.
void UpdateInput();

void ResetInputState();
