// Kills a saving process with SIGKILL at random moments, many times, and checks what a person
// would find afterwards: "SAVEDATA.DAT" is one of the records whole (or, if there was none
// before, still absent), nothing beside it but what the next save sweeps away, and the next
// run ends with status 0 and leaves only the state file. Each way of saving is proven on its
// own, chosen through the save's system calls rather than left to the file system.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/robustness/kill_states.h"
#include "tests/support/scratch.h"

namespace {

// Kills each way of saving needs, and how long they may take at most. The moments are spread
// over a window that starts at a save's length as measured here and follows where the renames
// land, so a slow disk or a busy machine needs no more kills than a fast one, only more time.
constexpr int kKills = 200;
constexpr double kBoundSeconds = 150;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<unsigned char> Bytes(const StateBlock& b) {
  std::vector<unsigned char> out(kStateFileSize);
  EncodeStateBlock(b, out.data());
  return out;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool StartsOf(const std::vector<unsigned char>& part, const std::vector<unsigned char>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

std::vector<std::string> OtherEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (const dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != ".." && n != "SAVEDATA.DAT") names.push_back(n);
  }
  closedir(d);
  return names;
}

std::string Describe(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

// A save_loop process and the read end of its stdout. That end stays open until the process
// is reaped, so its own "ready" can never kill it with SIGPIPE: our SIGKILL is the only death
// the timing allows.
struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child Spawn(const std::string& dir, const char* mode, SavePath path) {
  Child child;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return child;
  child.pid = fork();
  if (child.pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    execl(SAVE_LOOP_PATH, SAVE_LOOP_PATH, dir.c_str(), mode, SavePathArg(path),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  child.out = fds[0];
  return child;
}

// Waits for the line the loop writes once a whole state file is there, as its next save begins.
bool WaitReady(const Child& child) {
  char buf[8];
  return read(child.out, buf, sizeof buf) > 0;
}

int Reap(Child& child) {
  int status = 0;
  if (child.pid > 0) waitpid(child.pid, &status, 0);
  if (child.out >= 0) close(child.out);
  child = Child{};
  return status;
}

class SaveKill : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch::MakeDir("tintora-kill");
    ASSERT_NE(dir_, "") << "no scratch folder in " << scratch::Root();
  }
  void TearDown() override { scratch::RemoveTree(dir_); }

  // What save_loop printed and how it ended.
  std::string Output(const char* mode, SavePath path, int* status) {
    Child child = Spawn(dir_, mode, path);
    std::string out;
    char buf[64];
    for (ssize_t n; (n = read(child.out, buf, sizeof buf)) > 0;) out.append(buf, n);
    *status = Reap(child);
    return out;
  }

  void KillSavesAtRandom(SavePath path);

  std::string dir_;
};

void SaveKill::KillSavesAtRandom(SavePath path) {
  const bool anonymous = path == SavePath::kAnonymous;
  const std::string file = dir_ + "/SAVEDATA.DAT";
  const std::vector<unsigned char> a = Bytes(KillTestState(0)), b = Bytes(KillTestState(1));

  // How long a save takes here, and a start up to the end of its first save in an empty folder.
  int status = 0;
  const double saveMicros = atof(Output("time", path, &status).c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "timing the save: " << Describe(status);
  std::vector<double> starts;
  for (int i = 0; i < 3; ++i) {
    unlink(file.c_str());
    const Clock::time_point spawned = Clock::now();
    Child child = Spawn(dir_, "loop", path);
    const bool ready = WaitReady(child);
    starts.push_back(std::chrono::duration<double, std::micro>(Clock::now() - spawned).count());
    kill(child.pid, SIGKILL);
    status = Reap(child);
    ASSERT_TRUE(ready) << "the first save never ended: " << Describe(status);
  }
  std::sort(starts.begin(), starts.end());
  const double startMicros = starts[1];

  // A kill lands at a random moment in a window after the start (fresh rounds) or after
  // "ready". Each window widens when its kill came before the rename and narrows when it came
  // after, so it settles where about half come before: on a busy machine the child may not
  // even run again within the time its save took alone.
  double freshWindow = 1.5 * startMicros, replaceWindow = 2 * saveMicros;
  constexpr double kStep = 1.2;
  std::mt19937 rng(12345);
  auto upTo = [&rng](double micros) {
    return std::chrono::microseconds(
        static_cast<long>(std::uniform_real_distribution<double>(0, micros)(rng)));
  };
  int kills = 0, absent = 0, kept = 0, replaced = 0, leftovers = 0;
  const Clock::time_point start = Clock::now();
  auto enough = [&] { return kills >= kKills && absent > 0 && kept > 0 && replaced > 0; };
  for (int i = 0; !enough() && SecondsSince(start) < kBoundSeconds; ++i) {
    // Every fourth round starts with no state file, and a kill may land before, in or after
    // the very first save. The others kill somewhere in a save that replaces a whole file.
    const bool fresh = i % 4 == 0;
    if (fresh) unlink(file.c_str());
    // Without a file the loop saves the first record before it is ready. The file may also
    // be the record of a whole run of the program.
    const std::vector<unsigned char> before = Exists(file) ? ReadFile(file) : a;
    Child child = Spawn(dir_, "loop", path);
    ASSERT_GT(child.pid, 0);
    const bool ready = fresh || WaitReady(child);
    if (ready) std::this_thread::sleep_for(upTo(fresh ? freshWindow : replaceWindow));
    kill(child.pid, SIGKILL);
    status = Reap(child);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == kFellBackToNamed)
        << "the save fell back to a named temporary file";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "round " << i << ": save_loop " << Describe(status);
    ++kills;

    if (Exists(file)) {
      const std::vector<unsigned char> got = ReadFile(file);
      ASSERT_TRUE(got == a || got == b || (!fresh && got == before))
          << "round " << i << ": a state file of " << got.size()
          << " bytes that is neither the one before nor a record saved";
      if (fresh) {
        freshWindow /= kStep;
      } else if (got == before) {
        ++kept;
        replaceWindow *= kStep;
      } else {
        ++replaced;
        replaceWindow /= kStep;
      }
    } else {
      ASSERT_TRUE(fresh) << "round " << i << ": the state file vanished";
      ++absent;
      freshWindow *= kStep;
    }
    // An anonymous file gets a name only when it is complete, for the two system calls up to
    // the rename. A named temporary file is there from the start, with any part of a record.
    const std::vector<std::string> others = OtherEntries(dir_);
    for (const std::string& n : others) {
      ASSERT_EQ(n.rfind("SAVEDATA.DAT.partial-", 0), 0u) << n;
      const std::vector<unsigned char> got = ReadFile(dir_ + "/" + n);
      if (anonymous) {
        EXPECT_TRUE(got == a || got == b) << "round " << i << ": an incomplete file " << n;
      } else {
        EXPECT_TRUE(StartsOf(got, a) || StartsOf(got, b)) << "round " << i << ": " << n
                                                          << " holds neither record's start";
      }
    }
    leftovers += static_cast<int>(others.size());

    // The next run ends by itself with status 0 and leaves the state file alone in the folder.
    if (i % 8 == 0 || !others.empty()) {
      (void)Output("once", path, &status);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "round " << i << ": the next run " << Describe(status);
      EXPECT_EQ(OtherEntries(dir_), std::vector<std::string>()) << "round " << i;
      EXPECT_EQ(ReadFile(file).size(), static_cast<size_t>(kStateFileSize));
    }
  }
  printf("%s: a save takes %.0f us, a start to its first save %.0f us; %d kills in %.1f s: "
         "no file yet %d, file kept %d, replaced %d, files left beside it %d; windows at the "
         "end %.0f us and %.0f us\n",
         SavePathArg(path), saveMicros, startMicros, kills, SecondsSince(start), absent,
         kept, replaced, leftovers, freshWindow, replaceWindow);
  // The moments were spread over the saves: some kills came before a first save ended, and
  // some before and some after the rename of a save that replaced a file.
  EXPECT_GE(kills, kKills) << "the bound of " << kBoundSeconds << " s came first";
  EXPECT_GT(absent, 0) << "no kill before a first save ended";
  EXPECT_GT(kept, 0) << "no kill before a save's rename";
  EXPECT_GT(replaced, 0) << "no kill after a save's rename";
}

}  // namespace

TEST_F(SaveKill, AnonymousFileNeverLeavesAShortStateFileOrAnIncompleteOne) {
  const std::string why = scratch::NoAnonymousFiles(dir_);
  if (!why.empty()) GTEST_SKIP() << why;
  KillSavesAtRandom(SavePath::kAnonymous);
}

TEST_F(SaveKill, NamedTemporaryFileNeverLeavesAShortStateFile) {
  KillSavesAtRandom(SavePath::kNamed);
}
