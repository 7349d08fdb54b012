#pragma once
// Composes the whole picture on the back screen, every frame.
void DrawScreen();
