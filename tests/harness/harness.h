// What the end-to-end, robustness and benchmark runs share to drive the real program in a
// real X server the way a person does: an Xvfb of their own, processes that die with the
// test, xdotool for the pointer and the keys, screenshots decoded to exact pixels, the disk
// audio output read back, scratch folders with the sample art, and the 128-byte state record.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tools/sample_art.h"

namespace harness {

using sample_art::Point;
using sample_art::Rgb;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

std::string Describe(Rgb c);

// Where a person points on the sample art: a resting place on no button, icon or swatch cell,
// the buttons, and the middles of the swatch cells of a panel at rest.
constexpr Point kRestingPointer{100, 300};
constexpr Point kFrameColourButton{1089, 346};
constexpr Point kVariantButton{1089, 498};
constexpr Point kIconButton{1088, 160};

constexpr Point ColourCellCentre(int n) {
  return {sample_art::kPanelOpenAt.x + sample_art::ColourCell(n).x + sample_art::kColourCellSize / 2,
          sample_art::kPanelOpenAt.y + sample_art::ColourCell(n).y + sample_art::kColourCellSize / 2};
}

constexpr Point VariantCellCentre(int k) {
  return {sample_art::kPanelOpenAt.x + sample_art::VariantCell(k).x + sample_art::kVariantCellSize / 2,
          sample_art::kPanelOpenAt.y + sample_art::VariantCell(k).y + sample_art::kVariantCellSize / 2};
}

// A child process that is killed and reaped when this object goes, and also when the test
// process itself dies (parent-death signal).
class Process {
 public:
  struct Options {
    std::vector<std::string> argv;
    std::string cwd;                                          // empty: inherit
    std::vector<std::pair<std::string, std::string>> env;     // added to ours
    std::string outFile, errFile;                             // empty: /dev/null
    bool stdinPipe = false;  // keep a pipe to its stdin (CloseStdin ends it)
    bool stdoutPipe = false; // read its stdout through ReadLine
    int passFd = -1;         // handed to the child as its fd 3
  };

  Process() = default;
  explicit Process(const Options& options);
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  // The exit status (0..255), 128+signal for a signal, or -1 when still running at the end.
  int Wait(Millis timeout);
  bool Running();
  void Kill();
  void CloseStdin();
  // One line of its stdout (without '\n'); false on timeout or end.
  bool ReadLine(std::string* line, Millis timeout);

 private:
  void Reset();
  pid_t pid_ = -1;
  int status_ = -1;
  int stdinFd_ = -1;
  int stdoutFd_ = -1;
  std::string pending_;
};

// The command run as another user, with rights dropped to this uid and gid (-1: the uid's
// number) and no supplementary groups, the way a login has them. setpriv execs it, so its
// pid is the command's.
std::vector<std::string> AsUser(int uid, std::vector<std::string> argv, int gid = -1);

// Runs a command to its end; returns its exit status and, when asked, its stdout.
int Run(const std::vector<std::string>& argv, std::string* out = nullptr,
        Millis timeout = Millis(10000));

// Xvfb 1280x720x24 on a display number it picks itself (-displayfd: no race with other
// servers starting at the same time); sets DISPLAY for this process and every child.
class XServer {
 public:
  XServer();
  ~XServer();
  bool ok() const { return display_ >= 0; }
  int display() const { return display_; }
  pid_t pid() const { return proc_.pid(); }
  const std::string& error() const { return error_; }

 private:
  int display_ = -1;
  Process proc_;
  std::string error_;
};

struct Screenshot {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb at(Point p) const;
  Rgb at(int x, int y) const { return at(Point{x, y}); }
  bool Save(const std::string& path) const;
};

// Any PNG, decoded to 8-bit RGB. False (with a message) when it could not be read.
bool ReadPng(const std::string& path, Screenshot* image, std::string* error = nullptr);

// The whole root window, exact pixels. False (with a message) when it could not be read.
bool TakeScreenshot(Screenshot* shot, std::string* error);

enum class Screen { Changed, Still, Unreadable };
void PrintTo(Screen s, std::ostream* os);

// Screenshots from a first one until at least `span` later: whether any differs from it.
// *last, when given, is the last one taken.
Screen WatchScreen(Millis span, Screenshot* last = nullptr);

// Takes screenshots until the condition holds or the time is up; *shot is the last one.
bool WaitForScreen(const std::function<bool(const Screenshot&)>& condition, Millis timeout,
                   Screenshot* shot);

// Polls a condition; true as soon as it holds.
bool WaitUntil(const std::function<bool()>& condition, Millis timeout,
               Millis interval = Millis(10));

// xdotool with DISPLAY set; false when it failed.
bool Xdo(const std::vector<std::string>& args, std::string* out = nullptr);
// The pointer; the program sees where it is at its next frame.
bool MoveTo(Point p);

// A folder under scratch::Root() ($TMPDIR, or /tmp), removed when this object goes (kept,
// and named, after a failure).
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "tintora-test");
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void Keep() { keep_ = true; }

 private:
  std::string path_;
  bool keep_ = false;
};

// The sample art, drawn once per build: <dir>/cg/...
extern const char kSampleArtDir[];

// A working folder as the program expects it: cg/ linked to our sample art.
void PrepareWorkingFolder(const std::string& dir);

std::vector<std::uint8_t> ReadFileBytes(const std::string& path, bool* exists = nullptr);
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
long FileSize(const std::string& path);

// Little-endian 32-bit word of the state record; INT32_MIN when the bytes are too short.
std::int32_t WordAt(const std::vector<std::uint8_t>& bytes, int word);

// A 128-byte state record with the program's defaults and the given choices.
std::vector<std::uint8_t> StateRecord(int frameColour, int variant);
void SetWord(std::vector<std::uint8_t>* bytes, int word, std::int32_t value);

// Word numbers of the state record used by the tests.
enum Word {
  kScreenMode = 5,
  kFrameColour = 6,
  kVariant = 8,
  kVariantPanelX = 11,
  kColourPanelX = 13,
  kPanelState = 15,
  kChoiceTarget = 16,
  kReloadPending = 17,
  kPulseRed = 18,
  kPulseGreen = 19,
  kPulseBlue = 20,
};

// One running copy of the program in its working folder, its window on our X server. Its
// stdout and stderr go to <dir>.stdout and <dir>.stderr, next to the folder, and its
// LeakSanitizer suppressions come from <dir>.lsan.supp there.
class Program {
 public:
  struct Options {
    std::string dir;
    std::vector<std::string> args;
    std::string program;     // empty: the configurator
    bool diskAudio = true;   // false: no sound output at all
    std::string audioFile;   // disk audio output; empty: <dir>.audio.raw
    std::vector<std::pair<std::string, std::string>> env;  // added to the program's own
    // Another user's copy: rights dropped to this uid and gid, no supplementary groups, the
    // way a login has them. -1: ours.
    int uid = -1, gid = -1;
  };
  explicit Program(const Options& options);
  ~Program();

  pid_t pid() const { return proc_.pid(); }
  const std::string& audioFile() const { return audioFile_; }
  // The program's mapped window, found by its pid. 0 when none appeared in time (or the
  // program ended first).
  unsigned long FindWindow(Millis timeout);
  unsigned long window() const { return window_; }
  // Waits until the program, in its loop, has read the events sent to it before this call
  // (it answers a ping) and then put `count` whole pictures into its window (found by
  // FindWindow). Between two of them it has run a whole frame, reading its input once. A
  // held loop (window inactive) presents nothing. False when the pictures did not come in
  // time or the window went away.
  bool WaitFrames(int count, Millis timeout);
  int Wait(Millis timeout) { return proc_.Wait(timeout); }
  bool Running() { return proc_.Running(); }
  // What the program wrote to stderr (sanitizer reports land here).
  std::string Stderr() const;
  // Its peak resident memory so far (VmHWM), -1 once it has ended.
  long PeakResidentKb() const;

 private:
  Process proc_;
  std::string dir_;
  std::string audioFile_;
  unsigned long window_ = 0;
  friend bool KeyTap(Program& program, const std::string& key);
  enum class Frames { Ran, Ended, Stalled };
  Frames WaitFramesOrEnd(int count, Millis timeout);
};

// Pointer and keys on the program's window as a person uses them. The program reads the
// buttons and keys once a frame, so a press is held, and a release lasts, until it has run a
// whole frame with it: no release and next press ever fall between two of its readings. Click
// is true when the frames ran after both; KeyTap also when the program ended (Escape).
bool Click(Program& program, int button, Point p);
bool KeyTap(Program& program, const std::string& key);

// The window title, UTF-8.
extern const char kProgramTitle[];

// A copy of the program run by this user holds its one-copy name on our display: a copy
// started now would be refused.
bool AnotherCopyRunning();

// Our small X client for what xdotool can't do (see x_helper.cpp).
extern const char kXHelper[];

// Sends WM_DELETE_WINDOW to the window, as a window manager's close button does.
bool RequestClose(unsigned long window);

// Another client's window takes the keyboard focus from the program's, as a person clicking
// elsewhere does (bare Xvfb has no window manager to do it), and keeps it while *holder runs.
// False when the focus did not move there.
bool TakeFocusAway(Process* holder);

// Top-level windows created or mapped on the display while `during` runs, one line each.
// False (with a message, `during` not run) when they could not be watched.
bool WindowsMadeDuring(const std::function<void()>& during, std::vector<std::string>* windows,
                       std::string* error);

// The window's _NET_WM_NAME as stored (UTF-8 bytes), whatever the locale. False when it
// could not be read.
bool WindowTitle(unsigned long window, std::string* title);

// The disk audio output: interleaved signed 16-bit samples. Index of the first non-zero
// sample at or after byteOffset (in samples from the file start), or -1.
long FirstSoundAfter(const std::string& audioFile, long byteOffset, long* fileSize = nullptr);

}  // namespace harness
