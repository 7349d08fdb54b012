// Every image slot and the click sound, and the loading and reloading of them.
#pragma once

constexpr int kColourCount = 26;
constexpr int kVariantCount = 15;
constexpr int kScreenModeCount = 7;

extern int clickSound;

// Images loaded once.
extern int backgroundImage;         // bg1-1
extern int highlightImage;          // bg2, drawn in the pulsing tint
extern int iconImage;               // ico
extern int variantPanelImage;       // c15
extern int colourPanelImage;        // c26
extern int frameColourButton;       // fc1a
extern int frameColourButtonHover;  // fc1b
extern int secondColourButton;      // fc2a
extern int secondColourButtonHover; // fc2b
extern int variantButton;           // rc1a
extern int variantButtonHover;      // rc1b
extern int shadowImage;             // shadow1
extern int modeOneBackground;       // bg1-2
extern int modeOneButtonOff;        // ffca
extern int modeOneButtonOffHover;   // ffcb
extern int modeOneButtonOn;         // ffcc
extern int modeOneButtonOnHover;    // ffcd
extern int iconHoverImage;          // ico-basic

// Tables indexed from 1; entry 0 is never used.
extern int colourSwatches[kColourCount + 1];
extern int variantSwatches[kVariantCount + 1];
extern int modeTabs[kScreenModeCount + 1];

// Images of the current choice, loaded again when it changes.
extern int frameImage;
extern int variantImage;
// Slots that no file fills; they stay empty and draw nothing. The reload frees
// secondFrameImage with the two images above and never loads it.
extern int secondFrameImage;
extern int modeOneFrameOverlay;
extern int modeOneButtonOverlay;

extern const char* const frameImagePaths[kColourCount + 1];
extern const char* const variantImagePaths[kVariantCount + 1];

void LoadFixedAssets();
void ReloadSelectedImages();

void ResetAssetSlots();
