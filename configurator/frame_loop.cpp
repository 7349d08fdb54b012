#include "configurator/frame_loop.h"

#include "configurator/assets.h"
#include "configurator/input.h"
#include "configurator/panels.h"
#include "configurator/screen.h"
#include "configurator/state_block.h"
#include "platform/platform.h"

unsigned char keyStates[256];
int32_t lastFrameEnd;

namespace {

constexpr int32_t kFrameMilliseconds = 16;
constexpr int64_t kCountModulus = int64_t{1} << 31;  // the millisecond count's wrap

// 64-bit so a stored value at the ends of the 32-bit range turns instead of overflowing.
void StepChannel(int32_t& value, int32_t& falling, int64_t step) {
  if (falling == 0) {
    const int64_t next = int64_t{value} + step;
    if (next >= 255) {
      value = 255;
      falling = 1;
    } else {
      value = static_cast<int32_t>(next);
    }
  } else {
    const int64_t next = int64_t{value} - step;
    if (next <= 0) {
      value = 0;
      falling = 0;
    } else {
      value = static_cast<int32_t>(next);
    }
  }
}

void PaceFrame() {
  const int32_t now = MillisecondCount();
  // Elapsed time modulo the count's period, so a wrap of the count never turns into a long sleep.
  const int64_t elapsed = ((int64_t{now} - lastFrameEnd) % kCountModulus + kCountModulus) % kCountModulus;
  const int64_t wait = kFrameMilliseconds - elapsed;
  if (wait > 0) Sleep(static_cast<int>(wait));
  lastFrameEnd = MillisecondCount();
}

}  // namespace

void StepHighlightPulse() {
  StateBlock& s = stateBlock;
  StepChannel(s.pulseRed, s.pulseRedFalling, 1);
  StepChannel(s.pulseGreen, s.pulseGreenFalling, 2);
  StepChannel(s.pulseBlue, s.pulseBlueFalling, 4);
}

bool RunFrame() {
  if (ReadAllKeys(keyStates) != 0) return false;
  if (keyStates[kKeyEscape] != 0) return false;
  UpdateInput();
  StepPanelSlide();
  StepHighlightPulse();
  ReloadSelectedImages();
  DrawScreen();
  if (IsKeyDown(kKeyEscape) == 1) return false;  // this frame is never shown
  PaceFrame();
  PresentFrame();
  return true;
}

void MainLoop() {
  if (PumpMessages() != 0) return;
  while (RunFrame()) {
    if (PumpMessages() != 0) return;
  }
}

void ResetFrameLoopState() {
  for (unsigned char& k : keyStates) k = 0;
  lastFrameEnd = 0;
}
