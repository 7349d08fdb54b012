// The program among other windows and users on one X display: another window taking the
// focus, and copies started by two users side by side.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char kStateFile[] = "SAVEDATA.DAT";
constexpr Point kRestingPointer{100, 300};

constexpr Millis kStartTime(10000);
constexpr Millis kChangeTime(5000);
constexpr Millis kEndTime(5000);
// A held loop shows its last frame; the frame in flight when the focus went may still land.
constexpr Millis kSettleTime(10000);

// The user a second person on the machine runs as.
constexpr uid_t kOtherUid = 65534;

// ---- helpers --------------------------------------------------------------------------------

// A whole frame has been presented once the buttons are drawn.
bool PictureShown(const Screenshot& s) {
  const Rgb b = s.at(sample_art::kHoverProbes[0].at);
  return b == sample_art::kButtonFill || b == sample_art::kButtonHoverFill;
}

enum class Screen { Changed, Still, Unreadable };

void PrintTo(Screen s, std::ostream* os) {
  *os << (s == Screen::Changed ? "Changed" : s == Screen::Still ? "Still" : "Unreadable");
}

// Screenshots from a first one until at least `span` later: whether any differs from it.
Screen WatchScreen(Millis span, Screenshot* last = nullptr) {
  Screenshot first, shot;
  const auto start = Clock::now();
  if (!TakeScreenshot(&first, nullptr)) return Screen::Unreadable;
  for (;;) {
    const auto taken = Clock::now();
    if (!TakeScreenshot(&shot, nullptr)) return Screen::Unreadable;
    if (last != nullptr) *last = shot;
    if (shot.rgb != first.rgb) return Screen::Changed;
    if (taken - start >= span) return Screen::Still;
    std::this_thread::sleep_for(Millis(20));
  }
}

// The mapped window of a process, found by its pid. 0 when none came in time, or the
// process ended first.
unsigned long WindowOf(Process& p, Millis timeout) {
  unsigned long window = 0;
  WaitUntil(
      [&] {
        std::string out;
        if (Xdo({"search", "--onlyvisible", "--pid", std::to_string(p.pid())}, &out))
          window = std::strtoul(out.c_str(), nullptr, 10);
        return window != 0 || !p.Running();
      },
      timeout, Millis(20));
  return window;
}

// Another client's window takes the keyboard focus, and keeps it while *helper lives.
bool TakeFocusAway(std::unique_ptr<Process>* helper) {
  Process::Options o;
  o.argv = {TINTORA_E2E_FOCUS_HELPER};
  o.stdinPipe = true;
  o.stdoutPipe = true;
  *helper = std::make_unique<Process>(o);
  std::string line;
  return (*helper)->ReadLine(&line, Millis(5000)) && line == "focused";
}

// The program started as another user, with rights dropped the way a login has them.
std::unique_ptr<Process> StartAsOtherUser(const std::string& dir, const std::string& home) {
  Process::Options o;
  const std::string id = std::to_string(kOtherUid);
  o.argv = {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", TINTORA_E2E_PROGRAM};
  o.cwd = dir;
  o.env = {{"HOME", home},
           {"SDL_VIDEODRIVER", "x11"},
           {"SDL_AUDIODRIVER", "disk"},
           {"SDL_DISKAUDIOFILE", dir + ".audio.raw"},
           {"LSAN_OPTIONS", "suppressions=" TINTORA_E2E_LSAN_SUPPRESSIONS}};
  o.errFile = dir + ".stderr";
  return std::make_unique<Process>(o);
}

std::string TextOf(const std::string& path) {
  const auto bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

std::set<std::string> FolderEntries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st;
}

bool SameTime(timespec a, timespec b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Old times, atime before mtime: on a relatime mount any read then moves the atime.
void BackdateFile(const std::string& path) {
  timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[1] = times[0];
  times[0].tv_sec -= 7200;
  times[1].tv_sec -= 3600;
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Top-level windows created or mapped on the display while `during` runs.
std::vector<std::string> WindowsMadeDuring(const std::function<void()>& during) {
  Process::Options o;
  o.argv = {TINTORA_E2E_X_HELPER, "watch"};
  o.stdinPipe = true;
  o.stdoutPipe = true;
  Process watcher(o);
  std::string line;
  EXPECT_TRUE(watcher.ReadLine(&line, Millis(5000)) && line == "ready") << line;
  during();
  watcher.CloseStdin();
  std::vector<std::string> windows;
  while (watcher.ReadLine(&line, Millis(5000)) && line != "done") windows.push_back(line);
  EXPECT_EQ(line, "done") << "the window watcher did not finish";
  return windows;
}

// ---- fixture --------------------------------------------------------------------------------

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty()) << "no scratch folder";
    ASSERT_TRUE(x_.ok()) << x_.error();
    ASSERT_TRUE(MoveTo(kRestingPointer));
  }

  void TearDown() override {
    if (HasFailure()) {
      scratch_.Keep();
      Screenshot s;
      if (TakeScreenshot(&s, nullptr)) s.Save(scratch_ / "last-screen.png");
    }
  }

  // Our own copy in a fresh working folder, its window found and its first frame shown.
  std::unique_ptr<Program> StartShown(const std::string& dir) {
    PrepareWorkingFolder(dir);
    Program::Options o;
    o.dir = dir;
    auto p = std::make_unique<Program>(o);
    EXPECT_NE(p->FindWindow(kStartTime), 0u)
        << "no window; exit status " << p->Wait(Millis(0)) << "\n" << p->Stderr();
    Screenshot shot;
    EXPECT_TRUE(WaitForScreen(PictureShown, kStartTime, &shot)) << "the picture never appeared";
    return p;
  }

  XServer x_;
  ScratchDir scratch_;
};

// ---- the window not active ------------------------------------------------------------------

// While another window has the focus the loop is held: the pulsing highlight stands still
// and nothing is drawn; the focus back, it pulses on. A close request during the hold still
// ends the run normally, with the choices saved.
TEST_F(Desktop, PulseStandsStillWhileAnotherWindowHasTheFocus) {
  const std::string dir = scratch_ / "run";
  auto p = StartShown(dir);
  ASSERT_FALSE(HasFailure());
  const std::string window = std::to_string(p->window());

  // A still picture below means something only if the running pulse changes it within half a
  // second.
  ASSERT_EQ(WatchScreen(Millis(500)), Screen::Changed) << "the pulse is not running";

  std::unique_ptr<Process> away;
  ASSERT_TRUE(TakeFocusAway(&away)) << "the focus helper could not take the focus";
  ASSERT_TRUE(WaitUntil([] { return WatchScreen(Millis(500)) == Screen::Still; }, kSettleTime,
                        Millis(0)))
      << "the picture kept changing after the focus went to another window";
  Screenshot held;
  EXPECT_EQ(WatchScreen(Millis(1000), &held), Screen::Still) << "the held picture moved";
  ASSERT_TRUE(p->Running()) << "losing the focus ended the run";

  ASSERT_TRUE(Xdo({"windowfocus", "--sync", window}));
  Screenshot shot;
  EXPECT_TRUE(WaitForScreen([&](const Screenshot& s) { return s.rgb != held.rgb; }, kChangeTime,
                            &shot))
      << "the focus came back, the pulse did not";
  EXPECT_EQ(WatchScreen(Millis(500)), Screen::Changed) << "the pulse did not go on";

  ASSERT_TRUE(TakeFocusAway(&away)) << "the focus helper could not take the focus again";
  ASSERT_TRUE(WaitUntil([] { return WatchScreen(Millis(500)) == Screen::Still; }, kSettleTime,
                        Millis(0)))
      << "the picture kept changing after the focus went away again";
  ASSERT_TRUE(RequestClose(p->window()));
  const int status = p->Wait(kEndTime);
  EXPECT_EQ(status, 0) << (status == -1 ? "still running after the close request\n" : "")
                       << p->Stderr();
  const auto bytes = ReadFileBytes(dir + "/" + kStateFile);
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(WordAt(bytes, kScreenMode), 2);
  EXPECT_EQ(WordAt(bytes, kReloadPending), 0) << "frames ran before the hold";
}

// ---- one copy per user and display ----------------------------------------------------------

// Two people on one display: while root's copy runs, another user's copy opens a window of
// its own and ends normally. That user's second copy is refused with -1 (status 255), shows
// no window and leaves its state file alone.
TEST_F(Desktop, EachUserRunsOneCopyOnTheDisplay) {
  if (geteuid() != 0) GTEST_SKIP() << "not root: cannot start a copy as another user";
  const std::string id = std::to_string(kOtherUid);
  ASSERT_EQ(e2e::Run({"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "xdotool",
                 "getmouselocation"}),
            0)
      << "uid " << kOtherUid << " cannot reach our X server";

  auto mine = StartShown(scratch_ / "root");
  ASSERT_FALSE(HasFailure());

  // The other user's home and working folders, theirs to write.
  ASSERT_EQ(chmod(scratch_.path().c_str(), 0755), 0);
  const std::string home = scratch_ / "home";
  const std::string first = home + "/first", second = home + "/second";
  PrepareWorkingFolder(first);
  PrepareWorkingFolder(second);
  const auto stored = StateRecord(3, 4);
  const std::string storedFile = second + "/" + kStateFile, control = second + "/control";
  WriteFileBytes(storedFile, stored);
  WriteFileBytes(control, stored);
  for (const std::string& path : {home, first, second, storedFile, control})
    ASSERT_EQ(lchown(path.c_str(), kOtherUid, kOtherUid), 0) << path;
  BackdateFile(storedFile);
  BackdateFile(control);

  auto theirs = StartAsOtherUser(first, home);
  const unsigned long theirWindow = WindowOf(*theirs, kStartTime);
  ASSERT_NE(theirWindow, 0u) << "no window for uid " << kOtherUid << "; exit status "
                             << theirs->Wait(Millis(0)) << "\n" << TextOf(first + ".stderr");
  EXPECT_NE(theirWindow, mine->window());
  EXPECT_TRUE(mine->Running()) << "root's copy ended when another user's started";

  const struct stat before = StatOf(storedFile);
  const auto entriesBefore = FolderEntries(second);
  std::unique_ptr<Process> again;
  int status = -1;
  const auto windows = WindowsMadeDuring([&] {
    again = StartAsOtherUser(second, home);
    status = again->Wait(kEndTime);
  });
  EXPECT_EQ(status, 255) << TextOf(second + ".stderr");
  EXPECT_TRUE(windows.empty()) << windows.size() << " windows created or mapped, first "
                               << windows.front();
  const struct stat after = StatOf(storedFile);  // before our own read below
  EXPECT_EQ(ReadFileBytes(storedFile), stored);
  EXPECT_TRUE(SameTime(before.st_mtim, after.st_mtim)) << "the state file was written";
  ReadFileBytes(control);
  if (!SameTime(StatOf(control).st_atim, before.st_atim))
    EXPECT_TRUE(SameTime(before.st_atim, after.st_atim)) << "the state file was read";
  else
    std::fprintf(stderr, "[e2e] reads don't move atime here; read check skipped\n");
  EXPECT_EQ(FolderEntries(second), entriesBefore);

  ASSERT_TRUE(RequestClose(theirWindow));
  status = theirs->Wait(kEndTime);
  EXPECT_EQ(status, 0) << TextOf(first + ".stderr");
  const std::string theirFile = first + "/" + kStateFile;
  EXPECT_EQ(ReadFileBytes(theirFile).size(), 128u);
  EXPECT_EQ(StatOf(theirFile).st_uid, kOtherUid);

  ASSERT_TRUE(RequestClose(mine->window()));
  EXPECT_EQ(mine->Wait(kEndTime), 0) << mine->Stderr();
  EXPECT_EQ(ReadFileBytes(scratch_ / "root/" + kStateFile).size(), 128u);
}

}  // namespace
}  // namespace e2e
