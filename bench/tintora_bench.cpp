// Performance benchmark of the configurator: the real logic on the real SDL platform, drawing
// the sample art under an Xvfb server of its own. Every figure is printed next to a floor
// measured in the same run, as a ratio; times are medians over repeated runs.
//
//   tintora_bench           full run (about a minute)
//   tintora_bench --short   one quick pass of everything, as CI runs it
#include <SDL.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "configurator/assets.h"
#include "configurator/frame_loop.h"
#include "configurator/input.h"
#include "configurator/lifecycle.h"
#include "configurator/panels.h"
#include "configurator/program_state.h"
#include "configurator/screen.h"
#include "configurator/state_block.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace fs = std::filesystem;
using harness::Clock;
using harness::Millis;

namespace {

struct Options {
  bool quick = false;
  int runs = 9;             // repeated start-ups, picks
  double cpuSeconds = 10;   // steady CPU window
  int cpuRuns = 3;
};

// The X server ends with us (a parent-death signal), on failure too.
[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "tintora_bench: %s\n", why.c_str());
  std::exit(1);
}

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---- child processes ------------------------------------------------------------------------

// utime + stime in clock ticks, from /proc (the command name may hold spaces).
long long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return utime + stime;
}

// ---- the art and its floor ------------------------------------------------------------------

// Every file Initialize and the first frame read in the default state.
std::vector<std::string> StartupImages() {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator("cg/parts")) {
    if (entry.path().extension() == ".png") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  files.push_back("cg/d_f/f-1.png");
  files.push_back("cg/d_basic/r1-1.png");
  return files;
}

// Decodes with libpng alone, to the same 32-bit layout the platform asks for, each image into
// memory of its own that stays held until the pass ends, as the program holds its images.
// (Freeing each buffer before the next decode would let the allocator hand back the same
// pages every time: a floor no loader that keeps its images can reach.) Returns the bytes
// of pixels decoded; *ms gets the time of the decoding alone.
long long DecodeAll(const std::vector<std::string>& files, double* ms) {
  long long total = 0;
  std::vector<void*> held;
  const Clock::time_point start = Clock::now();
  for (const std::string& file : files) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) Fail("can't read " + file);
    image.format = PNG_FORMAT_BGRA;
    const size_t bytes = PNG_IMAGE_SIZE(image);
    void* pixels = std::malloc(bytes);
    if (pixels == nullptr) Fail("out of memory");
    held.push_back(pixels);
    if (png_image_finish_read(&image, nullptr, pixels, 0, nullptr) == 0)
      Fail("can't decode " + file);
    total += static_cast<long long>(bytes);
  }
  if (ms != nullptr) *ms = Ms(start, Clock::now());
  for (void* p : held) std::free(p);
  return total;
}

// ---- the platform in this process -----------------------------------------------------------

void StartInProcess() {
  ResetProgramState();
  std::error_code ignored;
  fs::remove("SAVEDATA.DAT", ignored);
  SetWindowTitle(kWindowTitle);  // the same single-copy guard as the program
  SetLogFileEnabled(0);
  SetScreenMode(1280, 720, 32, 60);
  ChangeWindowMode(1);
  // The display is ours alone, so no other copy can hold the single-copy name.
  const int result = StartPlatform();
  if (result != 0) Fail("the platform did not start: " + std::to_string(result));
  ClearTarget();
  SelectDrawTarget(kBackScreen);
}

void PushPointer(int x, int y, Uint32 type) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = type;
  if (type == SDL_MOUSEMOTION) {
    event.motion.x = x;
    event.motion.y = y;
  } else {
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
  }
  if (SDL_PushEvent(&event) != 1) Fail(std::string("SDL_PushEvent: ") + SDL_GetError());
}

// One pass of the frame loop's steps, unpaced; returns the time from UpdateInput to the end
// of PresentFrame.
double Frame() {
  ReadAllKeys(keyStates);
  const Clock::time_point start = Clock::now();
  UpdateInput();
  StepPanelSlide();
  StepHighlightPulse();
  ReloadSelectedImages();
  DrawScreen();
  PresentFrame();
  const double ms = Ms(start, Clock::now());
  PumpMessages();
  return ms;
}

struct InProcessFigures {
  std::vector<double> startup, floor, pick, steady;
  long long decodedBytes = 0;
};

void MeasurePicks(InProcessFigures& f, int picks) {
  // The window's own first events (the pointer entering it, at its place in the middle of the
  // screen) come before any of ours, or they would move the pointer off the swatch.
  for (int i = 0; i < 5 || (SDL_GetMouseFocus() == nullptr && i < 600); ++i) Frame();
  if (SDL_GetMouseFocus() == nullptr) Fail("the pointer never entered the window");
  // Open the colour panel with the frame-colour button and let it slide in.
  PushPointer(1000, 340, SDL_MOUSEMOTION);
  PushPointer(1000, 340, SDL_MOUSEBUTTONDOWN);
  Frame();
  PushPointer(1000, 340, SDL_MOUSEBUTTONUP);
  for (int i = 0; i < 200 && stateBlock.panelState != ColourPanelOpen; ++i) Frame();
  if (stateBlock.panelState != ColourPanelOpen) Fail("the colour panel did not open");

  for (int i = 0; i < picks; ++i) {
    int n = 1 + (i * 7 + 3) % kColourCount;  // a spread over the finishes
    if (n == stateBlock.frameColour) n = n % kColourCount + 1;
    const harness::Point cell = harness::ColourCellCentre(n);
    const int x = cell.x, y = cell.y;
    PushPointer(x, y, SDL_MOUSEMOTION);
    f.steady.push_back(Frame());
    PushPointer(x, y, SDL_MOUSEBUTTONDOWN);
    f.pick.push_back(Frame());
    if (stateBlock.frameColour != n || frameImage <= 0 || variantImage <= 0)
      Fail("the press did not pick finish " + std::to_string(n));
    PushPointer(x, y, SDL_MOUSEBUTTONUP);
    f.steady.push_back(Frame());
  }
}

InProcessFigures MeasureInProcess(const Options& o) {
  InProcessFigures f;
  const std::vector<std::string> files = StartupImages();
  f.decodedBytes = DecodeAll(files, nullptr);  // also warms the file cache for both sides
  for (int run = -1; run < o.runs; ++run) {
    double floorMs = 0;
    DecodeAll(files, &floorMs);

    StartInProcess();
    const Clock::time_point t0 = Clock::now();
    Initialize();
    ReloadSelectedImages();
    DrawScreen();
    PresentFrame();
    const double startMs = Ms(t0, Clock::now());
    if (frameImage <= 0 || variantImage <= 0 || backgroundImage <= 0)
      Fail("the sample art did not load");
    if (run >= 0) {  // run -1 warms up
      f.floor.push_back(floorMs);
      f.startup.push_back(startMs);
    }
    if (run == o.runs - 1) MeasurePicks(f, o.quick ? 2 : 15);
    EndPlatform();
  }
  return f;
}

// ---- the program in a real window -----------------------------------------------------------

struct Steady {
  double share = 0;       // program (or empty window) and X server together, of one core
  double clientShare = 0;
  double serverShare = 0;
  long long peakKb = 0;
};

// Starts argv in dir with its window on our X server, waits for the window, measures, ends it.
Steady MeasureWindow(const std::vector<std::string>& argv, const std::string& dir,
                     const harness::XServer& x, double seconds) {
  std::error_code ignored;
  fs::remove(fs::path(dir) / "SAVEDATA.DAT", ignored);
  harness::Program::Options o;
  o.dir = dir;
  o.program = argv[0];
  o.args.assign(argv.begin() + 1, argv.end());
  o.diskAudio = false;
  harness::Program program(o);
  if (program.FindWindow(Millis(15000)) == 0)
    Fail("no window from " + argv[0] + " (status " + std::to_string(program.Wait(Millis(0))) + ")");
  SleepMs(1000);  // past the start-up work
  const long long c0 = CpuTicks(program.pid()), s0 = CpuTicks(x.pid());
  const Clock::time_point t0 = Clock::now();
  SleepMs(static_cast<int>(seconds * 1000));
  const long long c1 = CpuTicks(program.pid()), s1 = CpuTicks(x.pid());
  const double elapsed = Ms(t0, Clock::now()) / 1000;
  Steady result;
  result.peakKb = program.PeakResidentKb();
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  result.clientShare = (c1 - c0) / tick / elapsed;
  result.serverShare = (s1 - s0) / tick / elapsed;
  result.share = result.clientShare + result.serverShare;
  harness::KeyTap(program, "Escape");
  if (program.Wait(Millis(10000)) < 0) Fail(argv[0] + " did not end on Escape");
  if (c0 < 0 || c1 < 0 || s0 < 0 || s1 < 0 || result.peakKb < 0) Fail("can't read /proc");
  return result;
}

// The floor of the steady figures: an empty window on the same renderer, presenting black
// at the program's pace, and ending on Escape.
int EmptyWindow() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("tintora bench floor", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 1280, 720, SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (renderer == nullptr) return 1;
  Uint64 last = SDL_GetTicks64();
  for (bool running = true; running;) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) running = false;
    }
    if (SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_ESCAPE] != 0) running = false;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const Uint64 now = SDL_GetTicks64();
    if (now - last < 16) SDL_Delay(static_cast<Uint32>(16 - (now - last)));
    last = SDL_GetTicks64();
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

Steady MedianOf(const std::vector<Steady>& runs) {
  std::vector<double> share, client, server, peak;
  for (const Steady& s : runs) {
    share.push_back(s.share);
    client.push_back(s.clientShare);
    server.push_back(s.serverShare);
    peak.push_back(static_cast<double>(s.peakKb));
  }
  Steady m;
  m.share = Median(share);
  m.clientShare = Median(client);
  m.serverShare = Median(server);
  m.peakKb = static_cast<long long>(Max(peak));
  return m;
}

std::string SelfPath() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) Fail("can't find this program's path");
  return self.string();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--empty-window") return EmptyWindow();
    if (arg == "--short") {
      o.quick = true;
      o.runs = 2;
      o.cpuSeconds = 2;
      o.cpuRuns = 1;
    } else {
      std::fprintf(stderr, "usage: tintora_bench [--short]\n");
      return 2;
    }
  }

  const harness::ScratchDir scratch("tintora-bench");
  if (scratch.path().empty()) Fail("can't make a working folder");
  const std::string folder = scratch / "run";
  harness::PrepareWorkingFolder(folder);
  if (chdir(folder.c_str()) != 0) Fail("can't enter " + folder);

  int status = 0;
  {
    const harness::XServer x;
    if (!x.ok()) Fail(x.error());
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::printf("tintora benchmark (%s): sample art, Xvfb :%d 1280x720x24, software renderer\n",
                o.quick ? "short run, figures not meaningful" : "full run", x.display());
    std::fflush(stdout);

    const InProcessFigures f = MeasureInProcess(o);

    std::vector<Steady> program, empty;
    for (int i = 0; i < o.cpuRuns; ++i) {
      program.push_back(MeasureWindow({TINTORA_BENCH_PROGRAM}, folder, x, o.cpuSeconds));
      empty.push_back(MeasureWindow({SelfPath(), "--empty-window"}, folder, x, o.cpuSeconds));
    }
    const Steady p = MedianOf(program);
    const Steady e = MedianOf(empty);

    const double startup = Median(f.startup), floor = Median(f.floor);
    const double pick = Median(f.pick), pickMax = Max(f.pick), steady = Median(f.steady);
    constexpr double kRetraceMs = 1000.0 / 60;
    const double imagesMb = f.decodedBytes / 1048576.0;
    const double emptyMb = e.peakKb / 1024.0, programMb = p.peakKb / 1024.0;

    std::printf("\n%-34s %12s %-32s %7s  %s\n", "figure", "measured", "floor", "ratio", "goal");
    std::printf("%-34s %9.1f ms %-26s%6.1f %7.2f  <= 1.25\n", "start-up: Initialize + 1st frame",
                startup, "libpng decode of its PNGs", floor, startup / floor);
    std::printf("%-34s %9.2f ms %-26s%6.1f %7.2f  < 16 ms (%.2f of it)\n", "pick frame (median)",
                pick, "60 Hz retrace period", kRetraceMs, pick / kRetraceMs, pick / 16.0);
    std::printf("%-34s %9.2f ms %-26s%6.2f %7.2f\n", "pick frame vs a steady frame", pick,
                "steady frame (median)", steady, pick / steady);
    std::printf("%-34s %9.2f ms %-26s%6.1f %7.2f  < 16 ms\n", "pick frame (slowest)", pickMax,
                "60 Hz retrace period", kRetraceMs, pickMax / kRetraceMs);
    std::printf("%-34s %9.1f %%  %-26s%5.1f%% %7.2f  <= 15 %% (%.2f of it)\n",
                "steady CPU: program + X server", 100 * p.share, "empty window + X server",
                100 * e.share, p.share / e.share, p.share / 0.15);
    std::printf("%-34s %9.1f %%  %-26s%5.1f%%\n", "  of which the program", 100 * p.clientShare,
                "empty window alone", 100 * e.clientShare);
    std::printf("%-34s %9.1f %%  %-26s%5.1f%%\n", "  of which the X server", 100 * p.serverShare,
                "X server for the empty one", 100 * e.serverShare);
    std::printf("%-34s %9.1f MB %-26s%6.1f %7.2f  <= 1.5\n", "peak resident memory",
                programMb, "images held + empty window", imagesMb + emptyMb,
                programMb / (imagesMb + emptyMb));
    std::printf("%-34s %12s (images %.1f MB decoded, empty window %.1f MB)\n", "", "", imagesMb,
                emptyMb);
    std::fflush(stdout);
  }
  std::error_code ignored;
  fs::current_path("/", ignored);
  return status;
}
