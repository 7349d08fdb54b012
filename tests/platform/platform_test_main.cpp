// Every case runs in a process of its own (ctest starts one per case), so the drivers are
// chosen here rather than in ctest's environment. The disk audio file is the fixture's,
// one per case in its own folder.
#include <gtest/gtest.h>

#include <cstdlib>

// SDL_Init(VIDEO) connects to D-Bus, and libdbus keeps a read buffer that it never frees
// before the process ends. Not ours; read only by the leak checker of sanitizer builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
