// The operations the configurator needs from the machine: window, drawing, images, sound,
// input, timing and the state file. Handles are plain ints; no library type leaks through.
// Two implementations exist: platform/sdl (the real one) and tests/support (a scripted fake).
// The state-file operations live in platform/files and are shared by both.
#pragma once

// ---- Window and lifecycle -------------------------------------------------------------------

// Recorded before StartPlatform and applied by it. Results are informational only.
int SetWindowTitle(const char* utf8Title);
int SetLogFileEnabled(int enabled);
int SetScreenMode(int width, int height, int colourBits, int refreshHz);
int ChangeWindowMode(int windowed);  // 1: a window, 0: the whole screen

// Creates and shows the window and starts graphics, sound, input and timing.
// 0 on success, negative on failure (another copy running, no display, ...).
// A missing sound device is not a failure.
int StartPlatform();

// Closes the window and releases everything the platform holds.
int EndPlatform();

// Draw targets: the screen the window shows, or the back screen that PresentFrame shows.
constexpr int kFrontScreen = -1;
constexpr int kBackScreen = -2;

// Leaving the front screen as the target presents it once, so the window shows what was
// cleared there until the first frame.
int SelectDrawTarget(int screen);

// Fills the whole current draw target with black.
int ClearTarget();

// ---- Frame ----------------------------------------------------------------------------------

// Handles pending window messages. 0 while the loop may go on, -1 once the window is closing.
// While the window is not active it does not return until it is active again (or closing);
// playing sounds are paused meanwhile.
int PumpMessages();

// Fills all 256 bytes, indexed by PC scan code set 1 (Escape is 1): 1 down, 0 up.
// 0 on success, anything else is a failure.
constexpr int kKeyEscape = 1;
int ReadAllKeys(unsigned char keyStates[256]);
int IsKeyDown(int keyCode);  // 1 down, 0 up

// Milliseconds since the platform started, low 31 bits.
int MillisecondCount();
void Sleep(int milliseconds);

// Shows the back screen in the window; waits for the display's retrace where it can.
int PresentFrame();

// ---- Images and sound -----------------------------------------------------------------------

// Paths are the catalogue's relative paths with '\' separators ("cg\parts\bg2.png").
// A load returns a positive handle, or -1 when the file is missing or can't be decoded.
int LoadImageFile(const char* path, int kind);
int FreeImage(int handle, int unused);  // bad handles (0, -1, freed) are ignored
int LoadSoundFile(const char* path, int playBuffers, int unused);

// Each channel scales later draws by value / 255; values are clamped to 0..255.
int SetDrawTint(int red, int green, int blue);
// Mode 0: no blending of its own; a draw follows only its transparency flag.
int SetBlendMode(int mode, int parameter);

// transparent = 1: alpha-blended when the image has alpha, else pure black is left out.
// transparent = 0: copied opaque. Bad handles draw nothing. Clipped at the target.
int DrawImage(int x, int y, int handle, int transparent);
// Scaled to the rectangle (x1, y1) inclusive .. (x2, y2) exclusive, nearest source pixel.
int DrawImageStretched(int x1, int y1, int x2, int y2, int handle, int transparent);

// ---- Input ----------------------------------------------------------------------------------

// Pointer in client-area pixels, not clamped: outside the window it is negative or beyond
// the client size.
int ReadMousePosition(int* x, int* y);

constexpr int kMouseLeft = 1;
constexpr int kMouseRight = 2;
constexpr int kMouseMiddle = 4;
int ReadMouseButtons();  // buttons down at the moment of the call

// playType 1: start and return at once. restart 1: a play buffer still sounding starts over.
int PlaySoundHandle(int handle, int playType, int restart);

// ---- State file (platform/files) ------------------------------------------------------------

// Reads up to capacity bytes from the start of the file. Returns the count read, or -1 when
// the file can't be opened for reading.
int ReadFilePrefix(const char* name, unsigned char* buffer, int capacity);

// Replaces the file whole where its folder takes new files: either the old contents stay whole
// or the new ones are there whole. Otherwise a writable file is rewritten in place. A file
// without write permission is left alone, and no file is made in a folder we may not write.
// 0 on success, -1 on any failure (the old file is then untouched).
int ReplaceFileContents(const char* name, const unsigned char* data, int size);
