// The save path of the program, for the kill test, taking the way of saving it is told.
//   save_loop <dir> loop <way>   saves two alternating records over and over, starting with
//                                the one the state file doesn't hold, and writes "ready" as
//                                soon as a whole state file is there (at once, or after the
//                                first save when there is none); it never ends by itself
//   save_loop <dir> once <way>   runs the program's whole life once on a scripted platform
//                                (start, a few frames, save) and exits with its status
//   save_loop <dir> time <way>   prints how long one save takes here, in microseconds (the
//                                median of a few)
// <way> is "anonymous" or "named".
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "configurator/lifecycle.h"
#include "configurator/program_state.h"
#include "configurator/state_block.h"
#include "platform/platform.h"
#include "tests/robustness/kill_states.h"
#include "tests/support/fake_platform.h"

int main(int argc, char** argv) {
  const bool anonymous = argc == 4 && strcmp(argv[3], "anonymous") == 0;
  if (argc != 4 || (!anonymous && strcmp(argv[3], "named") != 0) || chdir(argv[1]) != 0) {
    fprintf(stderr, "usage: save_loop <dir> loop|once|time anonymous|named\n");
    return 2;
  }
  ChooseSavePath(anonymous ? SavePath::kAnonymous : SavePath::kNamed);
  if (strcmp(argv[2], "once") == 0) {
    fake::Reset();
    fake::Script(std::vector<fake::FrameInput>(3));
    ResetProgramState();
    return WinMain();
  }
  if (strcmp(argv[2], "time") == 0) {
    std::vector<double> micros;
    for (int i = 0; i < 7; ++i) {
      stateBlock = KillTestState(i % 2);
      const auto start = std::chrono::steady_clock::now();
      WriteStateFile();
      micros.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(micros.begin(), micros.begin() + 3, micros.end());
    printf("%.0f\n", micros[3]);
    return 0;
  }
  // The kill test leaves either a whole record or no file before it starts us.
  unsigned char held[kStateFileSize], first[kStateFileSize];
  const bool whole = ReadFilePrefix("SAVEDATA.DAT", held, kStateFileSize) == kStateFileSize;
  EncodeStateBlock(KillTestState(0), first);
  const unsigned long start = whole && memcmp(held, first, kStateFileSize) == 0 ? 1 : 0;
  if (whole) (void)!write(STDOUT_FILENO, "ready\n", 6);
  for (unsigned long i = start;; ++i) {
    stateBlock = KillTestState(i % 2);
    WriteStateFile();
    if (!whole && i == start) (void)!write(STDOUT_FILENO, "ready\n", 6);
  }
}
