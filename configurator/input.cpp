#include "configurator/input.h"

#include <cstdint>

#include "configurator/assets.h"
#include "configurator/state_block.h"
#include "configurator/swatch_grids.h"
#include "platform/platform.h"

int32_t mouseX;
int32_t mouseY;
int32_t pressHeldFrames;

namespace {

struct Rect {
  int32_t x1, y1, x2, y2;  // both ends inclusive
  bool Holds(int32_t x, int32_t y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

const Rect kIconButton = {1033, 116, 1143, 208};

// Button row k (1..5): 63 pixels high, 76 apart.
Rect ButtonRow(int k) { return {923, 315 + 76 * (k - 1), 1255, 377 + 76 * (k - 1)}; }

bool ButtonModes(int32_t mode) { return mode >= 2 && mode <= 4; }

void Click() { PlaySoundHandle(clickSound, 1, 1); }

// Keyed on the reload flag, not the press, so a left press in the first frame clicks too: wanted.
void ClickForANewChoice() {
  if (stateBlock.reloadPending == 1) Click();
}

void CountHeldFrame() {
  // Saturate: a button held for years must not wrap the counter back to "fresh".
  if (pressHeldFrames < INT32_MAX) ++pressHeldFrames;
}

void UpdateHover() {
  StateBlock& s = stateBlock;
  int32_t* const rows[5] = {&s.hoverRow1, &s.hoverRow2, &s.hoverRow3, &s.hoverRow4, &s.hoverRow5};
  for (int32_t* row : rows) *row = 0;
  s.hoverIcon = 0;
  if (s.panelState != NoPanel) return;
  for (int k = 1; k <= 5; ++k) {
    if (ButtonRow(k).Holds(mouseX, mouseY)) {
      *rows[k - 1] = 1;
      break;
    }
  }
  if (kIconButton.Holds(mouseX, mouseY)) s.hoverIcon = 1;
}

void HandleLeftButtons() {
  StateBlock& s = stateBlock;
  if (s.panelState != NoPanel || pressHeldFrames != 0) return;
  if (kIconButton.Holds(mouseX, mouseY)) {
    s.screenMode = 2;
    s.reloadPending = 1;
  }
  if (ButtonModes(s.screenMode) && ButtonRow(1).Holds(mouseX, mouseY)) {
    s.panelState = ColourPanelOpening;
    s.choiceTarget = TargetFrameColour;
    Click();
  }
  // The second-colour button is only drawn in modes 3 and 4; there it opens the colour
  // panel for the second colour, as the frame-colour button does for the first.
  if ((s.screenMode == 3 || s.screenMode == 4) && ButtonRow(2).Holds(mouseX, mouseY)) {
    s.panelState = ColourPanelOpening;
    s.choiceTarget = TargetSecondColour;
    Click();
  }
  if (ButtonModes(s.screenMode) && ButtonRow(3).Holds(mouseX, mouseY)) {
    s.panelState = VariantPanelOpening;
    s.choiceTarget = TargetVariant;
    Click();
  }
}

void HandleRightPress() {
  StateBlock& s = stateBlock;
  if (s.panelState == ColourPanelOpen) {
    s.panelState = ColourPanelClosing;
  } else if (s.panelState == VariantPanelOpen) {
    s.panelState = VariantPanelClosing;
  } else if (s.panelState == NoPanel && pressHeldFrames == 0 && s.screenMode == 1 &&
             ButtonRow(1).Holds(mouseX, mouseY)) {
    s.modeOneToggle = s.modeOneToggle == 0 ? 1 : 0;
    Click();
  }
}

}  // namespace

void UpdateInput() {
  ReadMousePosition(&mouseX, &mouseY);
  UpdateHover();

  if (ReadMouseButtons() & kMouseLeft) {
    HandleLeftButtons();
    HandleSwatchPress();
    ClickForANewChoice();
    CountHeldFrame();
    return;
  }
  if (ReadMouseButtons() & kMouseRight) {
    HandleRightPress();
    CountHeldFrame();
    return;
  }
  pressHeldFrames = 0;
}

void ResetInputState() {
  mouseX = mouseY = 0;
  pressHeldFrames = 0;
}
