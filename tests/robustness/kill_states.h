// The two records the kill test's save loop alternates between; every word differs.
#pragma once
#include "configurator/state_block.h"

inline StateBlock KillTestState(int which) {
  StateBlock b{};
  for (int i = 0; i < kStateWordCount; ++i)
    StateWord(b, i) = (which == 0 ? 0x10000 : 0x20000) + i * 131 + 7;
  return b;
}
