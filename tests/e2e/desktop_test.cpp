// The program among other windows and users on one X display: another window taking the
// focus, and copies started by two users side by side.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/e2e.h"
#include "tests/support/rights.h"

namespace e2e {
namespace {

// A held loop shows its last frame; the frame in flight when the focus went may still land.
constexpr Millis kSettleTime(10000);

// The user a second person on the machine runs as.
constexpr int kOtherUid = 65534;

class Desktop : public E2e {};

// ---- the window not active ------------------------------------------------------------------

// While another window has the focus the loop is held: the pulsing highlight stands still
// and nothing is drawn; the focus back, it pulses on. A close request during the hold still
// ends the run normally, with the choices saved.
TEST_F(Desktop, PulseStandsStillWhileAnotherWindowHasTheFocus) {
  const std::string dir = Folder("run");
  Screenshot shot;
  auto p = StartShown(dir, &shot);
  ASSERT_FALSE(HasFailure());
  const std::string window = std::to_string(p->window());

  // A still picture below means something only if the running pulse changes it within half a
  // second.
  ASSERT_EQ(WatchScreen(Millis(500)), Screen::Changed) << "the pulse is not running";

  Process away;
  ASSERT_TRUE(TakeFocusAway(&away)) << "the focus helper could not take the focus";
  ASSERT_TRUE(WaitUntil([] { return WatchScreen(Millis(500)) == Screen::Still; }, kSettleTime,
                        Millis(0)))
      << "the picture kept changing after the focus went to another window";
  Screenshot held;
  EXPECT_EQ(WatchScreen(Millis(1000), &held), Screen::Still) << "the held picture moved";
  ASSERT_TRUE(p->Running()) << "losing the focus ended the run";

  ASSERT_TRUE(Xdo({"windowfocus", "--sync", window}));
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
  // Starting a copy as another user, giving them folders, and setting up their files beside
  // theirs (the program's output and sanitizer files) in folders they own.
  const std::string missing =
      rights::Missing({CAP_SETUID, CAP_SETGID, CAP_CHOWN, CAP_DAC_OVERRIDE});
  if (!missing.empty()) GTEST_SKIP() << "cannot start a copy as another user without " << missing;
  ASSERT_EQ(harness::Run(AsUser(kOtherUid, {"xdotool", "getmouselocation"})), 0)
      << "uid " << kOtherUid << " cannot reach our X server";

  Screenshot shot;
  auto mine = StartShown(Folder("root"), &shot);
  ASSERT_FALSE(HasFailure());

  // The other user's home and working folders, theirs to write.
  ASSERT_EQ(chmod(scratch_.path().c_str(), 0755), 0);
  const std::string home = scratch_ / "home";
  const std::string first = Folder("home/first"), second = Folder("home/second");
  KeptStateFile kept(second, StateRecord(3, 4));
  for (const std::string& path : {home, first, second, kept.file(), kept.control()})
    ASSERT_EQ(lchown(path.c_str(), kOtherUid, kOtherUid), 0) << path;
  for (const std::string& path : {home, first, second})
    ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path;
  // TMPDIR may lie in a folder that only we may enter.
  if (harness::Run(AsUser(kOtherUid, {"test", "-w", first})) != 0)
    GTEST_SKIP() << "uid " << kOtherUid << " cannot reach a folder under " << scratch::Root();

  // Theirs, with rights dropped the way a login has them.
  const auto startTheirs = [&](const std::string& dir) {
    Program::Options o;
    o.dir = dir;
    o.uid = kOtherUid;
    o.env = {{"HOME", home}};
    return std::make_unique<Program>(o);
  };
  auto theirs = startTheirs(first);
  const unsigned long theirWindow = theirs->FindWindow(kStartTime);
  ASSERT_NE(theirWindow, 0u) << "no window for uid " << kOtherUid << "; exit status "
                             << theirs->Wait(Millis(0)) << "\n" << theirs->Stderr();
  EXPECT_NE(theirWindow, mine->window());
  EXPECT_TRUE(mine->Running()) << "root's copy ended when another user's started";

  ExpectRefused([&] { return startTheirs(second); }, kept);

  ASSERT_TRUE(RequestClose(theirWindow));
  const int status = theirs->Wait(kEndTime);
  EXPECT_EQ(status, 0) << theirs->Stderr();
  const std::string theirFile = first + "/" + kStateFile;
  EXPECT_EQ(ReadFileBytes(theirFile).size(), 128u);
  struct stat st {};
  EXPECT_EQ(stat(theirFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, static_cast<uid_t>(kOtherUid));

  ASSERT_TRUE(RequestClose(mine->window()));
  EXPECT_EQ(mine->Wait(kEndTime), 0) << mine->Stderr();
  EXPECT_EQ(ReadFileBytes(scratch_ / "root/" + kStateFile).size(), 128u);
}

}  // namespace
}  // namespace e2e
