// The save path of the program, for the kill test.
//   save_loop <dir> loop   saves two alternating records over and over, writing "ready" once the
//                          first save is done; it never ends by itself
//   save_loop <dir> once   runs the program's whole life once on a scripted platform (start, a
//                          few frames, save) and exits with its status
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "configurator/lifecycle.h"
#include "configurator/program_state.h"
#include "configurator/state_block.h"
#include "tests/robustness/kill_states.h"
#include "tests/support/fake_platform.h"

int main(int argc, char** argv) {
  if (argc != 3 || chdir(argv[1]) != 0) {
    fprintf(stderr, "usage: save_loop <dir> loop|once\n");
    return 2;
  }
  if (strcmp(argv[2], "once") == 0) {
    fake::Reset();
    fake::Script(std::vector<fake::FrameInput>(3));
    ResetProgramState();
    return WinMain();
  }
  for (unsigned long i = 0;; ++i) {
    stateBlock = KillTestState(i % 2);
    WriteStateFile();
    if (i == 0) {
      (void)!write(STDOUT_FILENO, "ready\n", 6);
    }
  }
}
