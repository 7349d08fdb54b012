/*
 * Draws one frame from the state record, starting with the background. Over it go a highlight
 * tinted with the pulse colour, then the picture layers that the screen mode selects, then the
 * buttons with their hover art and the chosen swatches. Both sliding panels go on top last. All
 * the art comes from the asset handles, and every decision is read from stateBlock, so the frame
 * is a pure function of that record.
 */
#include "configurator/screen.h"

#include "configurator/assets.h"
#include "configurator/state_block.h"
#include "platform/platform.h"

namespace {

// Values from a state file can lie outside the tables: such an entry draws nothing.
int ColourSwatch(int32_t n) { return n >= 1 && n <= kColourCount ? colourSwatches[n] : 0; }
int VariantSwatch(int32_t n) { return n >= 1 && n <= kVariantCount ? variantSwatches[n] : 0; }
int ModeTab(int32_t mode) { return mode >= 1 && mode <= kScreenModeCount ? modeTabs[mode] : 0; }

}  // namespace

void DrawScreen() {
  const StateBlock& s = stateBlock;
  const int32_t mode = s.screenMode;
  const bool buttonModes = mode >= 2 && mode <= 4;        // frame-colour and variant buttons
  const bool secondColourModes = mode == 3 || mode == 4;
  const bool modeOneOn = mode == 1 && s.modeOneToggle == 1;
  // Modes 2 to 4, and mode 1 with its toggle on, show the composed picture at (32, 111). Mode 7
  // shows only the two frame layers, at (38, 73).
  const bool pictureAt32 = buttonModes || modeOneOn;

  SetDrawTint(255, 255, 255);
  ClearTarget();
  SetBlendMode(0, 0);
  DrawImage(0, 0, backgroundImage, 1);
  if (mode == 1) DrawImage(0, 0, modeOneBackground, 0);
  // Only the highlight takes the pulse tint. The tint goes back to white at once so that every
  // later layer draws untinted.
  SetDrawTint(s.pulseRed, s.pulseGreen, s.pulseBlue);
  DrawImage(909, 17, highlightImage, 1);
  SetDrawTint(255, 255, 255);
  if (mode >= 2 && mode <= 6) DrawImage(15, 60, shadowImage, 1);
  if (pictureAt32) DrawImage(32, 111, frameImage, 1);
  if (mode == 7) DrawImage(38, 73, frameImage, 1);
  if (secondColourModes) DrawImage(32, 111, secondFrameImage, 1);
  if (mode == 7) DrawImage(38, 73, secondFrameImage, 1);
  if (modeOneOn) DrawImage(32, 111, modeOneFrameOverlay, 1);
  if (pictureAt32) DrawImage(32, 111, variantImage, 1);
  DrawImage(907, 15, iconImage, 1);
  DrawImage(17, 640, ModeTab(mode), 1);
  if (buttonModes) {
    DrawImage(923, 315, s.hoverRow1 ? frameColourButtonHover : frameColourButton, 1);
    DrawImage(461, 669, ColourSwatch(s.frameColour), 1);
  }
  if (secondColourModes) {
    DrawImage(923, 391, s.hoverRow2 ? secondColourButtonHover : secondColourButton, 1);
    DrawImage(574, 669, ColourSwatch(s.secondColour), 1);
  }
  // Mode 1 puts its toggle in the same slot at (923, 315) that the frame-colour button uses in
  // modes 2 to 4.
  if (mode == 1 && s.modeOneToggle == 0)
    DrawImage(923, 315, s.hoverRow1 ? modeOneButtonOffHover : modeOneButtonOff, 1);
  if (mode == 1 && s.modeOneToggle != 0) {
    DrawImage(923, 315, s.hoverRow1 ? modeOneButtonOnHover : modeOneButtonOn, 1);
    // With the toggle on, the frame-colour swatch moves to x 574, the slot that the second colour
    // uses in modes 3 and 4.
    DrawImage(574, 669, ColourSwatch(s.frameColour), 1);
  }
  if (buttonModes) {
    DrawImage(923, 467, s.hoverRow3 ? variantButtonHover : variantButton, 1);
    DrawImage(672, 669, VariantSwatch(s.variant), 1);
  }
  if (modeOneOn) {
    DrawImage(909, 382, modeOneButtonOverlay, 1);
    DrawImage(672, 669, VariantSwatch(s.variant), 1);
  }
  // The icon hover art shows only while panelState is NoPanel, so it stays hidden while a panel is
  // opening, open or closing.
  if (s.panelState == NoPanel && s.hoverIcon)
    DrawImageStretched(1028, 111, 1148, 213, iconHoverImage, 1);
  // The panels are drawn in every mode and after everything else, so a panel that is sliding or
  // open covers the whole scene. Only their stored positions move them.
  DrawImage(s.variantPanelX, s.variantPanelY, variantPanelImage, 1);
  DrawImage(s.colourPanelX, s.colourPanelY, colourPanelImage, 1);
}
