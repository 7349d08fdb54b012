// What the kill test and its save loop share: the two records the loop alternates between
// (every word differs), and the way of saving the test proves.
#pragma once
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "configurator/state_block.h"
#include "platform/files/state_files_testing.h"

inline StateBlock KillTestState(int which) {
  StateBlock b{};
  for (int i = 0; i < kStateWordCount; ++i)
    StateWord(b, i) = (which == 0 ? 0x10000 : 0x20000) + i * 131 + 7;
  return b;
}

// The save writes an anonymous file and names it only once it is on disk, or, where the file
// system has no O_TMPFILE, a named temporary file from the start.
enum class SavePath { kAnonymous, kNamed };

// A process that must save the anonymous way and finds itself on the named one ends with this.
constexpr int kFellBackToNamed = 3;

inline const char* SavePathArg(SavePath path) {
  return path == SavePath::kAnonymous ? "anonymous" : "named";
}

// Makes every save of this process take the given way, whatever the file system offers.
inline void ChooseSavePath(SavePath path) {
  stateFileCalls = RealStateFileCalls();
  if (path == SavePath::kNamed) {
    stateFileCalls.openAnonymous = [](const char*, mode_t) {
      errno = EOPNOTSUPP;  // what a file system without O_TMPFILE answers
      return -1;
    };
  } else {
    stateFileCalls.makeTemp = [](char*) -> int {
      static const char kMessage[] = "save_loop: the save fell back to a named temporary file\n";
      (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
      _exit(kFellBackToNamed);
    };
  }
}
