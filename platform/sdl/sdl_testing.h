// Test-only access to the SDL platform's insides. The program never includes this.
#pragma once

#include <cstdint>

// Copies w*h pixels of the given screen (kFrontScreen or kBackScreen) as 0x00RRGGBB.
// 0 on success, -1 when the platform isn't started or the rectangle is bad.
int TestReadScreenPixels(int screen, int x, int y, int w, int h, uint32_t* out);

// Copies w*h decoded pixels of an image as 0xAARRGGBB: its colour as decoded and its alpha
// (an image without alpha has 255, or 0 where its black is left out). -1 for a bad handle
// or rectangle.
int TestReadImagePixels(int handle, int x, int y, int w, int h, uint32_t* out);

// The largest pixel buffer an image load has asked for since the platform started.
long long TestLargestPixelRequest();

// The mixer channel behind play buffer `buffer` of a sound, or -1.
int TestSoundBufferChannel(int soundHandle, int buffer);
bool TestAudioOpen();

// Makes the started platform follow focus and minimise events as a real window's does;
// the offscreen and dummy drivers never send them, so the window counts as always active.
void TestFollowFocusEvents();

// The PC scan code that an SDL scancode maps to (0 when unmapped).
int TestScanCodeOf(int sdlScancode);

// The abstract socket name that guards against a second copy (without the leading NUL).
const char* TestInstanceName();
