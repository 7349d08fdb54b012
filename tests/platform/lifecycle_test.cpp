// Starting and ending the platform: the one-copy guard, a missing display or sound device.
#include "tests/platform/platform_test_support.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>

namespace platform_test {
namespace {

class PlatformStartTest : public PlatformTest {
 protected:
  PlatformStartTest() { startPlatform_ = false; }

  // Binds the platform's abstract name the way a running copy holds it; -1 when taken.
  static int BindInstanceName() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = TestInstanceName();
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
};

TEST_F(PlatformStartTest, SecondCopyIsRefusedBeforeAnythingElse) {
  // The name is the user's and the display's, then the title.
  const std::string name = TestInstanceName();
  EXPECT_EQ(name.rfind("uid " + std::to_string(geteuid()) + " display ", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - title_.size()), title_) << name;
  const int other = BindInstanceName();
  ASSERT_GE(other, 0);
  EXPECT_LT(StartPlatform(), 0);
  EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL was touched before the refusal";
  EXPECT_TRUE(fs::is_empty(".")) << "a file was written";
  close(other);

  // Once the other copy is gone the platform starts, and holds the name while it runs.
  ASSERT_EQ(StartPlatform(), 0);
  EXPECT_EQ(BindInstanceName(), -1);
  EXPECT_LT(StartPlatform(), 0);  // started already
  ASSERT_EQ(EndPlatform(), 0);
  const int again = BindInstanceName();
  EXPECT_GE(again, 0) << "the name was not released";
  close(again);
}

// An X display number that no server holds, claimed by its lock file the way X servers
// claim theirs, so that none starts on it while the test runs. -1 when none could be had.
class UnusedDisplay {
 public:
  UnusedDisplay() {
    for (int n = 4000; n < 4100 && number_ < 0; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
      if (fd < 0) continue;
      close(fd);
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || AbstractSocketListed(n)) {
        unlink(lock.c_str());
        continue;
      }
      number_ = n;
      lock_ = lock;
    }
  }
  ~UnusedDisplay() {
    if (!lock_.empty()) unlink(lock_.c_str());
  }
  int number() const { return number_; }

 private:
  static bool AbstractSocketListed(int n) {
    std::ifstream in("/proc/net/unix");
    const std::string name = "@/tmp/.X11-unix/X" + std::to_string(n);
    std::string line;
    while (std::getline(in, line))
      if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
        return true;
    return false;
  }
  int number_ = -1;
  std::string lock_;
};

TEST_F(PlatformStartTest, MissingDisplayFailsAtOnceWithoutFallback) {
  const UnusedDisplay unused;
  ASSERT_GE(unused.number(), 0) << "no free X display number between 4000 and 4099";
  const char* oldDriver = std::getenv("SDL_VIDEODRIVER");
  const std::string keepDriver = oldDriver != nullptr ? oldDriver : "";
  const char* oldDisplay = std::getenv("DISPLAY");
  const std::string keepDisplay = oldDisplay != nullptr ? oldDisplay : "";
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", (":" + std::to_string(unused.number())).c_str(), 1);
  const auto started = std::chrono::steady_clock::now();
  const int result = StartPlatform();
  const auto took = std::chrono::steady_clock::now() - started;
  setenv("SDL_VIDEODRIVER", keepDriver.c_str(), 1);
  if (oldDisplay != nullptr) {
    setenv("DISPLAY", keepDisplay.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  EXPECT_LT(result, 0);
  EXPECT_LT(took, std::chrono::seconds(5));
  const int name = BindInstanceName();
  EXPECT_GE(name, 0) << "a failed start kept the name";
  close(name);
  EXPECT_EQ(StartPlatform(), 0);  // and nothing was left behind that blocks the next start
}

TEST_F(PlatformStartTest, MissingSoundDeviceLeavesThePlatformSilent) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const int result = StartPlatform();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  ASSERT_EQ(result, 0);
  EXPECT_FALSE(TestAudioOpen());
  WriteWav("click.wav", 100, 1000);
  const int click = LoadSoundFile("click.wav", 3, -1);
  EXPECT_EQ(click, -1);
  EXPECT_NE(PlaySoundHandle(click, 1, 1), 0);
  EXPECT_NE(PlaySoundHandle(1, 1, 1), 0);
  // Images still work, and pausing around an inactive window is harmless.
  WritePng("i.png", RgbImage(1, 1, {kWhite}));
  EXPECT_GT(LoadImageFile("i.png", 0), 0);
  EXPECT_EQ(PumpMessages(), 0);
}

}  // namespace
}  // namespace platform_test
