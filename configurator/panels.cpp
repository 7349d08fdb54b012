#include "configurator/panels.h"

#include <cstdint>

#include "configurator/state_block.h"

namespace {

constexpr int64_t kSlideStep = 10;
constexpr int32_t kOpenX = 869;
constexpr int32_t kRestX = 1280;

// 64-bit arithmetic: a stored position near the ends of the 32-bit range still ends its
// slide by the same rule instead of overflowing.
void SlideIn(int32_t& x, int32_t openState) {
  const int64_t next = int64_t{x} - kSlideStep;
  if (next <= kOpenX) {
    x = kOpenX;
    stateBlock.panelState = openState;
  } else {
    x = static_cast<int32_t>(next);
  }
}

void SlideOut(int32_t& x) {
  const int64_t next = int64_t{x} + kSlideStep;
  if (next >= kRestX) {
    x = kRestX;
    stateBlock.panelState = NoPanel;
  } else {
    x = static_cast<int32_t>(next);
  }
}

}  // namespace

void StepPanelSlide() {
  StateBlock& s = stateBlock;
  switch (s.panelState) {
    case ColourPanelOpening: SlideIn(s.colourPanelX, ColourPanelOpen); break;
    case ColourPanelClosing: SlideOut(s.colourPanelX); break;
    case VariantPanelOpening: SlideIn(s.variantPanelX, VariantPanelOpen); break;
    case VariantPanelClosing: SlideOut(s.variantPanelX); break;
    default: break;
  }
}
