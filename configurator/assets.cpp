/*
 * Keeps every image and sound handle in a global slot, fills the fixed ones from literal path
 * tables and swaps the images of the current choice when the state block asks. LoadFixedAssets
 * loads the click sound, then the fixed images in table order, then the colour and variant
 * swatches numbered from 1. ReloadSelectedImages runs every frame but acts only when reloadPending
 * is 1. It frees and empties the three choice slots, loads the frame image in screen modes 2 to 4
 * and the variant image in mode 2 alone, and only when the stored number lies inside its table.
 * ResetAssetSlots zeroes the slots without freeing them.
 */
#include "configurator/assets.h"

#include "configurator/state_block.h"
#include "platform/platform.h"

// Played by the input code on each button press and each new choice.
int clickSound;

int backgroundImage;
int highlightImage;
int iconImage;
int variantPanelImage;
int colourPanelImage;
int frameColourButton;
int frameColourButtonHover;
int secondColourButton;
int secondColourButtonHover;
int variantButton;
int variantButtonHover;
int shadowImage;
int modeOneBackground;
int modeOneButtonOff;
int modeOneButtonOffHover;
int modeOneButtonOn;
int modeOneButtonOnHover;
int iconHoverImage;

int colourSwatches[kColourCount + 1];
int variantSwatches[kVariantCount + 1];
// Only modeTabs[2] is filled, by the fixed-image table; the other entries keep 0.
int modeTabs[kScreenModeCount + 1];

int frameImage;
int secondFrameImage;
int variantImage;
int modeOneFrameOverlay;
int modeOneButtonOverlay;

// Literal paths: a number outside a table selects no file, so nothing is ever composed from
// a value read from the state file.
const char* const frameImagePaths[kColourCount + 1] = {
    nullptr,
    "cg\\d_f\\f-1.png",  "cg\\d_f\\f-2.png",  "cg\\d_f\\f-3.png",  "cg\\d_f\\f-4.png",
    "cg\\d_f\\f-5.png",  "cg\\d_f\\f-6.png",  "cg\\d_f\\f-7.png",  "cg\\d_f\\f-8.png",
    "cg\\d_f\\f-9.png",  "cg\\d_f\\f-10.png", "cg\\d_f\\f-11.png", "cg\\d_f\\f-12.png",
    "cg\\d_f\\f-13.png", "cg\\d_f\\f-14.png", "cg\\d_f\\f-15.png", "cg\\d_f\\f-16.png",
    "cg\\d_f\\f-17.png", "cg\\d_f\\f-18.png", "cg\\d_f\\f-19.png", "cg\\d_f\\f-20.png",
    "cg\\d_f\\f-21.png", "cg\\d_f\\f-22.png", "cg\\d_f\\f-23.png", "cg\\d_f\\f-24.png",
    "cg\\d_f\\f-25.png", "cg\\d_f\\f-26.png",
};

const char* const variantImagePaths[kVariantCount + 1] = {
    nullptr,
    "cg\\d_basic\\r1-1.png",  "cg\\d_basic\\r1-2.png",  "cg\\d_basic\\r1-3.png",
    "cg\\d_basic\\r1-4.png",  "cg\\d_basic\\r1-5.png",  "cg\\d_basic\\r1-6.png",
    "cg\\d_basic\\r1-7.png",  "cg\\d_basic\\r1-8.png",  "cg\\d_basic\\r1-9.png",
    "cg\\d_basic\\r1-10.png", "cg\\d_basic\\r1-11.png", "cg\\d_basic\\r1-12.png",
    "cg\\d_basic\\r1-13.png", "cg\\d_basic\\r1-14.png", "cg\\d_basic\\r1-15.png",
};

namespace {

// Pairs a path with the slot its handle goes to, so one loop loads every fixed image and another
// zeroes them all.
struct FixedImage {
  const char* path;
  int* slot;
};

// Load order of the images that never change.
const FixedImage kFixedImages[] = {
    {"cg\\parts\\bg1-1.png", &backgroundImage},
    {"cg\\parts\\bg2.png", &highlightImage},
    {"cg\\parts\\ico.png", &iconImage},
    {"cg\\parts\\c15.png", &variantPanelImage},
    {"cg\\parts\\c26.png", &colourPanelImage},
    {"cg\\parts\\basic.png", &modeTabs[2]},
    {"cg\\parts\\fc1a.png", &frameColourButton},
    {"cg\\parts\\fc1b.png", &frameColourButtonHover},
    {"cg\\parts\\fc2a.png", &secondColourButton},
    {"cg\\parts\\fc2b.png", &secondColourButtonHover},
    {"cg\\parts\\rc1a.png", &variantButton},
    {"cg\\parts\\rc1b.png", &variantButtonHover},
    {"cg\\parts\\shadow1.png", &shadowImage},
    {"cg\\parts\\bg1-2.png", &modeOneBackground},
    {"cg\\parts\\ffca.png", &modeOneButtonOff},
    {"cg\\parts\\ffcb.png", &modeOneButtonOffHover},
    {"cg\\parts\\ffcc.png", &modeOneButtonOn},
    {"cg\\parts\\ffcd.png", &modeOneButtonOnHover},
    {"cg\\parts\\ico-basic.png", &iconHoverImage},
};

// Indexed by the same colour number as frameImagePaths: entry 7 is the swatch shown for the finish
// whose frame is f-7.
const char* const kColourSwatchPaths[kColourCount + 1] = {
    nullptr,
    "cg\\parts\\fc-1.png",  "cg\\parts\\fc-2.png",  "cg\\parts\\fc-3.png",  "cg\\parts\\fc-4.png",
    "cg\\parts\\fc-5.png",  "cg\\parts\\fc-6.png",  "cg\\parts\\fc-7.png",  "cg\\parts\\fc-8.png",
    "cg\\parts\\fc-9.png",  "cg\\parts\\fc-10.png", "cg\\parts\\fc-11.png", "cg\\parts\\fc-12.png",
    "cg\\parts\\fc-13.png", "cg\\parts\\fc-14.png", "cg\\parts\\fc-15.png", "cg\\parts\\fc-16.png",
    "cg\\parts\\fc-17.png", "cg\\parts\\fc-18.png", "cg\\parts\\fc-19.png", "cg\\parts\\fc-20.png",
    "cg\\parts\\fc-21.png", "cg\\parts\\fc-22.png", "cg\\parts\\fc-23.png", "cg\\parts\\fc-24.png",
    "cg\\parts\\fc-25.png", "cg\\parts\\fc-26.png",
};

const char* const kVariantSwatchPaths[kVariantCount + 1] = {
    nullptr,
    "cg\\parts\\rc-a.png", "cg\\parts\\rc-b.png", "cg\\parts\\rc-c.png", "cg\\parts\\rc-d.png",
    "cg\\parts\\rc-e.png", "cg\\parts\\rc-f.png", "cg\\parts\\rc-g.png", "cg\\parts\\rc-h.png",
    "cg\\parts\\rc-i.png", "cg\\parts\\rc-j.png", "cg\\parts\\rc-k.png", "cg\\parts\\rc-l.png",
    "cg\\parts\\rc-m.png", "cg\\parts\\rc-n.png", "cg\\parts\\rc-o.png",
};

}  // namespace

void LoadFixedAssets() {
  clickSound = LoadSoundFile("cg\\parts\\click.wav", 3, -1);
  // Slots are filled in the table's order, one load call per entry.
  for (const FixedImage& image : kFixedImages) *image.slot = LoadImageFile(image.path, 0);
  // Runs 1 to kColourCount inclusive, so the null entry 0 is never passed to the loader.
  for (int n = 1; n <= kColourCount; ++n) colourSwatches[n] = LoadImageFile(kColourSwatchPaths[n], 0);
  for (int n = 1; n <= kVariantCount; ++n)
    variantSwatches[n] = LoadImageFile(kVariantSwatchPaths[n], 0);
}

void ReloadSelectedImages() {
  StateBlock& s = stateBlock;
  // Any other value, such as 2, skips the reload, but the flag is still set back to 0 below.
  if (s.reloadPending == 1) {
    FreeImage(frameImage, 0);
    FreeImage(secondFrameImage, 0);
    FreeImage(variantImage, 0);
    // A freed handle stays in no slot: an empty slot draws nothing and frees nothing.
    frameImage = secondFrameImage = variantImage = 0;
    // Both bounds are checked: mode 3 with colour 5 loads f-5.png, while colour 0, colour 27 or
    // mode 1 leave frameImage at 0.
    if (s.screenMode >= 2 && s.screenMode <= 4 && s.frameColour >= 1 && s.frameColour <= kColourCount)
      frameImage = LoadImageFile(frameImagePaths[s.frameColour], 0);
    // In modes 3 and 4 the variant slot stays empty even when the stored variant is valid.
    if (s.screenMode == 2 && s.variant >= 1 && s.variant <= kVariantCount)
      variantImage = LoadImageFile(variantImagePaths[s.variant], 0);
  }
  // Cleared on every call, so one request reloads once; UpdateInput runs earlier in the frame and
  // reads the flag first to play its click.
  s.reloadPending = 0;
}

// Assigns 0 to every slot, including each table's entry 0, without calling FreeImage.
void ResetAssetSlots() {
  clickSound = 0;
  for (const FixedImage& image : kFixedImages) *image.slot = 0;
  for (int& h : colourSwatches) h = 0;
  for (int& h : variantSwatches) h = 0;
  for (int& h : modeTabs) h = 0;
  frameImage = secondFrameImage = variantImage = 0;
  modeOneFrameOverlay = modeOneButtonOverlay = 0;
}
