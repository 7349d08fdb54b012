// What the end-to-end test files share: the working folder's names, the budgets, checks of
// files and screens, and the fixture with its own X server and scratch folder.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace e2e {

using namespace harness;

inline const char kStateFile[] = "SAVEDATA.DAT";

// Budgets: a start, a slide of 42 frames, an end. Polls return as soon as the thing shows.
constexpr Millis kStartTime(10000);
constexpr Millis kChangeTime(5000);
constexpr Millis kEndTime(5000);

// A whole frame has been presented once the buttons are drawn (every frame of screen mode 2
// draws them, plain or hovered).
inline bool PictureShown(const Screenshot& s) {
  const Rgb b = s.at(sample_art::kHoverProbes[0].at);
  return b == sample_art::kButtonFill || b == sample_art::kButtonHoverFill;
}

inline std::set<std::string> FolderEntries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

struct FileTimes {
  timespec atime{}, mtime{};
};

inline FileTimes TimesOf(const std::string& path) {
  struct stat st;
  FileTimes t;
  if (stat(path.c_str(), &st) == 0) {
    t.atime = st.st_atim;
    t.mtime = st.st_mtim;
  }
  return t;
}

inline bool SameTime(timespec a, timespec b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Old times, atime before mtime: on a relatime mount any read then moves the atime.
inline void BackdateFile(const std::string& path) {
  timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[1] = times[0];
  times[0].tv_sec -= 7200;  // atime
  times[1].tv_sec -= 3600;  // mtime
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A state file that a refused copy must leave alone, neither read nor written, nor anything
// added beside it. The kernel reports every open, read and change in the folder (inotify,
// whatever the mount options). The atimes say it too where reads move them: a control copy
// next to it, backdated the same way, tells whether they do on this mount (noatime,
// relatime's rules); each file is compared with itself, before and after.
class KeptStateFile {
 public:
  KeptStateFile(const std::string& dir, const std::vector<std::uint8_t>& record)
      : dir_(dir), file_(dir + "/" + kStateFile), control_(dir + "/control"), record_(record) {
    WriteFileBytes(file_, record_);
    WriteFileBytes(control_, record_);
    BackdateFile(file_);
    BackdateFile(control_);
  }
  ~KeptStateFile() {
    if (watch_ >= 0) close(watch_);
  }
  KeptStateFile(const KeptStateFile&) = delete;
  KeptStateFile& operator=(const KeptStateFile&) = delete;
  const std::string& file() const { return file_; }
  const std::string& control() const { return control_; }

  // The file's times and the folder's entries now, to compare with later.
  void Remember() {
    before_ = TimesOf(file_);
    controlBefore_ = TimesOf(control_);
    entries_ = FolderEntries(dir_);
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ >= 0 && inotify_add_watch(watch_, dir_.c_str(), IN_ALL_EVENTS) < 0) {
      close(watch_);
      watch_ = -1;
    }
  }

  void ExpectUntouched() const {
    // Before our own reads below.
    EXPECT_GE(watch_, 0) << "cannot watch " << dir_;
    EXPECT_EQ(TouchedSinceRemember(), "");
    const FileTimes after = TimesOf(file_);
    EXPECT_EQ(ReadFileBytes(file_), record_);
    EXPECT_TRUE(SameTime(before_.mtime, after.mtime)) << "the state file was written";
    // A read moves the atime on this mount only if the control file's read does.
    ReadFileBytes(control_);
    if (!SameTime(TimesOf(control_).atime, controlBefore_.atime))
      EXPECT_TRUE(SameTime(before_.atime, after.atime)) << "the state file was read";
    else
      std::fprintf(stderr, "[e2e] reads don't move atime here; read check skipped\n");
    EXPECT_EQ(FolderEntries(dir_), entries_);
  }

 private:
  std::string dir_, file_, control_;
  std::vector<std::uint8_t> record_;
  // The files of the folder opened, read or changed, as "name: events" lines.
  std::string TouchedSinceRemember() const {
    std::string touched;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while (watch_ >= 0 && (n = read(watch_, buf, sizeof buf)) > 0)
      for (ssize_t i = 0; i < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + i);
        if (ev->len > 0) {
          touched += ev->name;
          for (const auto& [bit, what] : {std::pair{IN_OPEN, " opened"}, {IN_ACCESS, " read"},
                                          {IN_MODIFY, " written"}, {IN_ATTRIB, " changed"},
                                          {IN_CREATE, " created"}, {IN_DELETE, " removed"},
                                          {IN_MOVE, " renamed"}, {IN_CLOSE, " closed"}})
            if (ev->mask & bit) touched += what;
          touched += "\n";
        }
        i += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    return touched;
  }

  int watch_ = -1;
  FileTimes before_, controlBefore_;
  std::set<std::string> entries_;
};

class E2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty()) << "no scratch folder";
    ASSERT_TRUE(x_.ok()) << x_.error();
    // The program is one copy per user and display, and the display is new: nothing of
    // anyone else's can refuse our copies.
    ASSERT_FALSE(AnotherCopyRunning()) << "a copy of the program already runs on our new display";
    ASSERT_TRUE(MoveTo(kRestingPointer));
  }

  void TearDown() override {
    // Keys held by a test must not outlive it.
    Xdo({"keyup", "Escape"});
    if (HasFailure()) {
      scratch_.Keep();
      Screenshot s;
      if (TakeScreenshot(&s, nullptr)) s.Save(scratch_ / "last-screen.png");
    }
  }

  // A fresh working folder with the sample art and, when given, a state file.
  std::string Folder(const std::string& name, const std::vector<std::uint8_t>* state = nullptr) {
    const std::string dir = scratch_ / name;
    PrepareWorkingFolder(dir);
    if (state != nullptr) WriteFileBytes(dir + "/" + kStateFile, *state);
    return dir;
  }

  std::unique_ptr<Program> Start(const std::string& dir, std::vector<std::string> args = {}) {
    Program::Options o;
    o.dir = dir;
    o.args = std::move(args);
    return std::make_unique<Program>(o);
  }

  // Starts the program and waits for its window and its first picture.
  std::unique_ptr<Program> StartShown(const std::string& dir, Screenshot* first,
                                      std::vector<std::string> args = {}) {
    auto p = Start(dir, std::move(args));
    EXPECT_NE(p->FindWindow(kStartTime), 0u) << "no window; exit status " << p->Wait(Millis(0))
                                             << "\n" << p->Stderr();
    EXPECT_TRUE(WaitForScreen(PictureShown, kStartTime, first)) << "the picture never appeared";
    return p;
  }

  // A copy that must be refused: started by `start` while another runs, it ends with -1
  // (status 255) before it creates or maps a window, and leaves the kept state file alone.
  void ExpectRefused(const std::function<std::unique_ptr<Program>()>& start,
                     KeptStateFile& kept) {
    kept.Remember();
    std::unique_ptr<Program> copy;
    int status = -1;
    std::vector<std::string> windows;
    std::string error;
    ASSERT_TRUE(WindowsMadeDuring(
        [&] {
          copy = start();
          status = copy->Wait(kEndTime);
        },
        &windows, &error))
        << error;
    EXPECT_EQ(status, 255) << copy->Stderr();
    EXPECT_TRUE(windows.empty()) << "windows created or mapped meanwhile: " << windows.size()
                                 << ", first: " << windows.front();
    kept.ExpectUntouched();
  }

  // Escape, as a person presses it; the exit status.
  int EndWithEscape(Program& p) {
    EXPECT_TRUE(KeyTap(p, "Escape"));
    const int status = p.Wait(kEndTime);
    EXPECT_NE(status, -1) << "still running after Escape";
    return status;
  }

  XServer x_;
  ScratchDir scratch_;
};

}  // namespace e2e
