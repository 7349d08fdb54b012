// Kills the save path with SIGKILL at random moments, many times, and checks what a person
// would find afterwards: "SAVEDATA.DAT" is one of the records whole (or, if there was none
// before, still absent), nothing half-written lies beside it, and the next run ends with
// status 0 and leaves only the state file.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/robustness/kill_states.h"

namespace {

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

// Starts save_loop; with waitReady, returns once its first save is complete.
pid_t Spawn(const std::string& dir, const char* mode, bool waitReady) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execl(SAVE_LOOP_PATH, SAVE_LOOP_PATH, dir.c_str(), mode, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (waitReady) {
    char buf[8];
    if (read(fds[0], buf, sizeof buf) <= 0) {
      close(fds[0]);
      return -1;
    }
  }
  close(fds[0]);
  return pid;
}

int RunOnce(const std::string& dir) {
  const pid_t pid = Spawn(dir, "once", false);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
}

double Seconds(const char* env, double fallback) {
  const char* v = getenv(env);
  return v ? atof(v) : fallback;
}

}  // namespace

TEST(SaveKill, RandomKillsNeverLeaveAShortFileOrATemporaryOne) {
  char tmpl[] = "/tmp/tintora-kill-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string file = dir + "/SAVEDATA.DAT";
  const std::vector<unsigned char> a = Bytes(KillTestState(0)), b = Bytes(KillTestState(1));

  std::mt19937 rng(12345);
  const double budget = Seconds("TINTORA_KILL_SECONDS", 20);
  const auto start = std::chrono::steady_clock::now();
  int kills = 0, whole = 0, absent = 0, leftovers = 0;
  for (int i = 0; i < 5000; ++i) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > budget) break;
    // Every fourth round starts with no state file and may kill the very first save.
    const bool fresh = i % 4 == 0;
    if (fresh) unlink(file.c_str());
    const pid_t pid = Spawn(dir, "loop", !fresh);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % (fresh ? 4000 : 3000)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << i;
    ++kills;

    if (Exists(file)) {
      const std::vector<unsigned char> got = ReadFile(file);
      ASSERT_TRUE(got == a || got == b) << "round " << i << ": a state file of " << got.size()
                                        << " bytes that is neither record";
      ++whole;
    } else {
      ASSERT_TRUE(fresh) << "round " << i << ": the state file vanished";
      ++absent;
    }
    const std::vector<std::string> others = OtherEntries(dir);
    // A kill can land between naming the finished file and the rename over the target, a gap
    // of two system calls; what lies there is complete and the next save removes it.
    for (const std::string& n : others) {
      ASSERT_EQ(n.rfind("SAVEDATA.DAT.partial-", 0), 0u) << n;
      const std::vector<unsigned char> got = ReadFile(dir + "/" + n);
      EXPECT_TRUE(got == a || got == b) << "round " << i << ": a partial file " << n;
    }
    leftovers += static_cast<int>(others.size());

    // The next run ends by itself with status 0 and leaves the state file alone in the folder.
    if (i % 8 == 0 || !others.empty()) {
      ASSERT_EQ(RunOnce(dir), 0) << "round " << i;
      EXPECT_EQ(OtherEntries(dir), std::vector<std::string>()) << "round " << i;
      EXPECT_EQ(ReadFile(file).size(), static_cast<size_t>(kStateFileSize));
    }
  }
  printf("kills: %d, state file whole: %d, no file yet: %d, files left beside it: %d\n", kills,
         whole, absent, leftovers);
  EXPECT_GE(kills, 100) << "too few rounds to mean anything";
  // Writing under a temporary name from the start left one after about a third of the kills.
  EXPECT_LE(leftovers * 10, kills) << "a leftover is meant to be rare";
  const std::string cmd = "rm -rf '" + dir + "'";
  (void)system(cmd.c_str());
}
