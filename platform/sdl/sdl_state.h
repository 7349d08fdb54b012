// State and helpers shared by the files of the SDL platform. Not part of platform.h.
#pragma once

#include <SDL.h>

#include <string>

namespace sdlplatform {

struct Settings {
  std::string title;
  bool logFile = false;  // recorded only: nothing here ever writes a log
  int width = 640;
  int height = 480;
  bool windowed = false;
};

struct Runtime {
  bool started = false;
  int instanceSocket = -1;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* backScreen = nullptr;
  Uint32 backFormat = SDL_PIXELFORMAT_ARGB8888;
  // A clear of the back screen not yet carried out: the next draw may cover it all anyway.
  bool backClearPending = false;
  int target = -1;  // kFrontScreen or kBackScreen
  int maxTextureSide = 0;
  bool audioOpen = false;
  bool alwaysActive = false;  // drivers that never report focus
  Uint64 startTicks = 0;
};

Settings& CurrentSettings();
Runtime& CurrentRuntime();

// Events: every consumer of SDL's queue goes through here so that closing, focus and
// pointer tracking never miss an event.
void ResetEventState(int windowWidth, int windowHeight);
void ProcessPendingEvents();
// Blocks while the window is inactive (sounds paused meanwhile). False once closing.
bool WaitWhileInactive();
// Shows the current screen again after the system lost the window's contents.
void RepaintWindow();

// A fresh positive handle; images and sounds share the count, and no handle comes twice.
// -1 once the count is used up.
int NextPlatformHandle();

// Carries out a deferred clear of the back screen before anything reads or blends it.
void ResolvePendingClear();

// Images and sound: release everything at shutdown.
void ReleaseAllImages();
void ResetDrawState();
void OpenSound();
void CloseSound();
void PauseSounds();
void ResumeSounds();

// Maps a catalogue path ("cg\parts\bg2.png") onto a plain file below the working directory.
// False when no regular file matches.
bool ResolveAssetPath(const char* path, std::string* resolved);

}  // namespace sdlplatform
