/*
 * Returns the state record, asset slots, input state and frame-loop state to their program-start
 * values.
 */
#include "configurator/program_state.h"

#include "configurator/assets.h"
#include "configurator/frame_loop.h"
#include "configurator/input.h"
#include "configurator/state_block.h"

void ResetProgramState() {
  // StateBlock{} sets every word to zero, including screenMode; these are not the defaults that
  // ResetStateBlock writes.
  stateBlock = StateBlock{};
  ResetAssetSlots();
  ResetInputState();
  ResetFrameLoopState();
}
