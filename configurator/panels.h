#pragma once
// Moves a sliding swatch panel by one step and ends the slide at its place.
void StepPanelSlide();
