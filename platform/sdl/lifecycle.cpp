// Window, renderer, draw targets, timing and the one-copy-at-a-time guard.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdl_state.h"
#include "platform/sdl/sdl_testing.h"

namespace sdlplatform {

Settings& CurrentSettings() {
  static Settings settings;
  return settings;
}

Runtime& CurrentRuntime() {
  static Runtime runtime;
  return runtime;
}

namespace {

// Sides beyond this are refused even when the renderer reports no limit of its own.
constexpr int kLargestImageSide = 16384;

// One copy per user and display, as a window found by its title on one desktop would be:
// the name holds the title, the effective uid and the display, cut to what sun_path holds.
// The uid and display go first so that cutting only ever shortens the title.
std::string InstanceName() {
  const char* display = std::getenv("DISPLAY");
  std::string where;
  if (display != nullptr && display[0] != '\0') {
    where = std::string("x11 ") + display;
  } else {
    // No X: the driver SDL will pick and its own display, as far as the environment names them.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    where = std::string(driver != nullptr ? driver : "default") + " " +
            (wayland != nullptr ? wayland : "");
  }
  std::string name = "uid " + std::to_string(geteuid()) + " display " + where + " title ";
  const size_t room = sizeof(sockaddr_un::sun_path) - 1;
  if (name.size() > room) name.resize(room);
  name += CurrentSettings().title.substr(0, room - name.size());
  return name;
}

// An abstract-namespace socket touches no file and the kernel frees it when the process
// dies, however it dies. A failed bind means another copy holds the name.
int ClaimInstance() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string name = InstanceName();
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const socklen_t length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void ReleaseInstance(Runtime& rt) {
  if (rt.instanceSocket >= 0) close(rt.instanceSocket);
  rt.instanceSocket = -1;
}

bool DriverNeverFocuses() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr &&
         (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

void TearDown(Runtime& rt) {
  ReleaseAllImages();
  CloseSound();
  if (rt.backScreen != nullptr) SDL_DestroyTexture(rt.backScreen);
  if (rt.renderer != nullptr) SDL_DestroyRenderer(rt.renderer);
  if (rt.window != nullptr) SDL_DestroyWindow(rt.window);
  rt.backScreen = nullptr;
  rt.backClearPending = false;
  rt.renderer = nullptr;
  rt.window = nullptr;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_EnableScreenSaver();
  SDL_Quit();
  ReleaseInstance(rt);
  rt.started = false;
}

// Software rendering into the window's own framebuffer: under Xvfb the GL path runs on
// llvmpipe and costs more than a core at 60 frames a second.
bool CreateRenderer(Runtime& rt, int width, int height) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  rt.renderer = SDL_CreateRenderer(rt.window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (rt.renderer == nullptr) rt.renderer = SDL_CreateRenderer(rt.window, -1, 0);
  if (rt.renderer == nullptr) return false;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(rt.renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_TARGETTEXTURE) == 0) return false;
  int side = kLargestImageSide;
  if (info.max_texture_width > 0 && info.max_texture_width < side) side = info.max_texture_width;
  if (info.max_texture_height > 0 && info.max_texture_height < side) side = info.max_texture_height;
  rt.maxTextureSide = side;
  if (!CurrentSettings().windowed) SDL_RenderSetLogicalSize(rt.renderer, width, height);

  // The back screen in the window's own format makes showing it a plain copy.
  Uint32 format = SDL_GetWindowPixelFormat(rt.window);
  if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
    format = SDL_PIXELFORMAT_ARGB8888;
  }
  rt.backFormat = format;
  rt.backScreen = SDL_CreateTexture(rt.renderer, format,
                                    SDL_TEXTUREACCESS_TARGET, width, height);
  if (rt.backScreen == nullptr) return false;
  SDL_SetTextureBlendMode(rt.backScreen, SDL_BLENDMODE_NONE);
  SDL_SetRenderTarget(rt.renderer, rt.backScreen);
  SDL_SetRenderDrawColor(rt.renderer, 0, 0, 0, 255);
  SDL_RenderClear(rt.renderer);
  SDL_SetRenderTarget(rt.renderer, nullptr);
  SDL_RenderClear(rt.renderer);
  rt.target = kFrontScreen;
  return true;
}

// Shows the back screen without changing the current target.
void ShowBackScreen(Runtime& rt) {
  ResolvePendingClear();
  SDL_SetRenderTarget(rt.renderer, nullptr);
  SDL_RenderCopy(rt.renderer, rt.backScreen, nullptr, nullptr);
  SDL_RenderPresent(rt.renderer);
  if (rt.target == kBackScreen) SDL_SetRenderTarget(rt.renderer, rt.backScreen);
}

}  // namespace

}  // namespace sdlplatform

using namespace sdlplatform;

int SetWindowTitle(const char* utf8Title) {
  if (utf8Title == nullptr) return -1;
  CurrentSettings().title = utf8Title;
  if (CurrentRuntime().window != nullptr) SDL_SetWindowTitle(CurrentRuntime().window, utf8Title);
  return 0;
}

int SetLogFileEnabled(int enabled) {
  CurrentSettings().logFile = enabled != 0;
  return 0;
}

int SetScreenMode(int width, int height, int /*colourBits*/, int /*refreshHz*/) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return -1;
  if (CurrentRuntime().started) return -1;
  CurrentSettings().width = width;
  CurrentSettings().height = height;
  return 0;
}

int ChangeWindowMode(int windowed) {
  if (CurrentRuntime().started) return -1;
  CurrentSettings().windowed = windowed != 0;
  return 0;
}

int StartPlatform() {
  Runtime& rt = CurrentRuntime();
  if (rt.started) return -1;
  // First of all, before any window or file: is another copy running?
  rt.instanceSocket = ClaimInstance();
  if (rt.instanceSocket < 0) return -2;

  const Settings& settings = CurrentSettings();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    TearDown(rt);
    return -3;
  }
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (!settings.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  rt.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, settings.width, settings.height, flags);
  if (rt.window == nullptr || !CreateRenderer(rt, settings.width, settings.height)) {
    TearDown(rt);
    return -4;
  }
  SDL_ShowCursor(SDL_ENABLE);
  SDL_DisableScreenSaver();
  SDL_RaiseWindow(rt.window);
  SDL_RenderPresent(rt.renderer);

  rt.alwaysActive = DriverNeverFocuses();
  ResetEventState(settings.width, settings.height);
  ResetDrawState();
  OpenSound();  // may leave the platform silent; never a failure
  rt.startTicks = SDL_GetTicks64();
  rt.started = true;
  return 0;
}

int EndPlatform() {
  Runtime& rt = CurrentRuntime();
  if (!rt.started) return -1;
  TearDown(rt);
  return 0;
}

int SelectDrawTarget(int screen) {
  Runtime& rt = CurrentRuntime();
  if (!rt.started || (screen != kFrontScreen && screen != kBackScreen)) return -1;
  if (screen == rt.target) return 0;
  if (rt.target == kFrontScreen) SDL_RenderPresent(rt.renderer);
  rt.target = screen;
  SDL_SetRenderTarget(rt.renderer, screen == kBackScreen ? rt.backScreen : nullptr);
  return 0;
}

int ClearTarget() {
  Runtime& rt = CurrentRuntime();
  if (!rt.started) return -1;
  // Frames begin with a clear and then a full-screen background: filling first would be
  // wasted, so the back screen's clear waits for the draw that follows.
  if (rt.target == kBackScreen) {
    rt.backClearPending = true;
    return 0;
  }
  SDL_SetRenderDrawColor(rt.renderer, 0, 0, 0, 255);
  SDL_RenderClear(rt.renderer);
  if (rt.target == kFrontScreen) SDL_RenderPresent(rt.renderer);
  return 0;
}

int PresentFrame() {
  Runtime& rt = CurrentRuntime();
  if (!rt.started) return -1;
  if (rt.target == kFrontScreen) {
    SDL_RenderPresent(rt.renderer);
  } else {
    ShowBackScreen(rt);
  }
  return 0;
}

int MillisecondCount() {
  const Uint64 elapsed = SDL_GetTicks64() - CurrentRuntime().startTicks;
  return static_cast<int>(elapsed & 0x7FFFFFFFu);
}

void Sleep(int milliseconds) {
  if (milliseconds > 0) SDL_Delay(static_cast<Uint32>(milliseconds));
}

namespace sdlplatform {
void ResolvePendingClear() {
  Runtime& rt = CurrentRuntime();
  if (!rt.backClearPending || rt.renderer == nullptr) return;
  rt.backClearPending = false;
  SDL_SetRenderTarget(rt.renderer, rt.backScreen);
  SDL_SetRenderDrawColor(rt.renderer, 0, 0, 0, 255);
  SDL_RenderClear(rt.renderer);
  if (rt.target != kBackScreen) SDL_SetRenderTarget(rt.renderer, nullptr);
}

// Shows again what the window showed last, after the system lost its contents. The
// window's own surface still holds the last presented frame; the back screen may already
// hold a newer one that is not to be seen yet.
void RepaintWindow() {
  Runtime& rt = CurrentRuntime();
  if (!rt.started || rt.renderer == nullptr) return;
  SDL_SetRenderTarget(rt.renderer, nullptr);
  SDL_RenderPresent(rt.renderer);
  if (rt.target == kBackScreen) SDL_SetRenderTarget(rt.renderer, rt.backScreen);
}
}  // namespace sdlplatform

int TestReadScreenPixels(int screen, int x, int y, int w, int h, uint32_t* out) {
  Runtime& rt = CurrentRuntime();
  if (!rt.started || out == nullptr || w <= 0 || h <= 0) return -1;
  if (screen != kFrontScreen && screen != kBackScreen) return -1;
  if (screen == kBackScreen) ResolvePendingClear();
  const Settings& settings = CurrentSettings();
  if (x < 0 || y < 0 || w > settings.width - x || h > settings.height - y) return -1;
  SDL_SetRenderTarget(rt.renderer, screen == kBackScreen ? rt.backScreen : nullptr);
  SDL_Rect rect{x, y, w, h};
  const int result =
      SDL_RenderReadPixels(rt.renderer, &rect, SDL_PIXELFORMAT_ARGB8888, out, w * 4);
  SDL_SetRenderTarget(rt.renderer, rt.target == kBackScreen ? rt.backScreen : nullptr);
  if (result != 0) return -1;
  for (int i = 0; i < w * h; ++i) out[i] &= 0x00FFFFFFu;
  return 0;
}

const char* TestInstanceName() {
  static std::string name;
  name = InstanceName();
  return name.c_str();
}
