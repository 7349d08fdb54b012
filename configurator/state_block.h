// The one record of choices and screen state, and its 128-byte state file.
#pragma once
#include <cstdint>

struct StateBlock {
  int32_t hoverRow1;
  int32_t hoverRow2;
  int32_t hoverRow3;
  int32_t hoverRow4;
  int32_t hoverRow5;
  int32_t screenMode;
  int32_t frameColour;
  int32_t secondColour;
  int32_t variant;
  int32_t secondVariant;
  int32_t thirdVariant;
  int32_t variantPanelX;
  int32_t variantPanelY;
  int32_t colourPanelX;
  int32_t colourPanelY;
  int32_t panelState;
  int32_t choiceTarget;
  int32_t reloadPending;
  int32_t pulseRed;
  int32_t pulseGreen;
  int32_t pulseBlue;
  int32_t pulseRedFalling;
  int32_t pulseGreenFalling;
  int32_t pulseBlueFalling;
  int32_t reserved24;
  int32_t hoverIcon;
  int32_t reserved26;
  int32_t reserved27;
  int32_t reserved28;
  int32_t reserved29;
  int32_t reserved30;
  int32_t modeOneToggle;
};

constexpr int kStateWordCount = 32;
constexpr int kStateFileSize = 128;
static_assert(sizeof(StateBlock) == kStateFileSize, "the state file is the record, 128 bytes");

// panelState
enum : int32_t {
  NoPanel = 0,
  ColourPanelOpening = 1,
  ColourPanelOpen = 2,
  ColourPanelClosing = 3,
  VariantPanelOpening = 4,
  VariantPanelOpen = 5,
  VariantPanelClosing = 6,
};

// choiceTarget
enum : int32_t {
  TargetNone = 0,
  TargetFrameColour = 1,
  TargetSecondColour = 2,
  TargetVariant = 3,
  TargetSecondVariant = 4,
  TargetThirdVariant = 5,
};

extern StateBlock stateBlock;

extern const char* const kStateFileName;

// Word i of the record, in file order.
int32_t& StateWord(StateBlock& block, int index);

// Little-endian bytes of the record, and back. Decoding a short buffer sets only the bytes
// it has; the rest of the record keeps its values.
void EncodeStateBlock(const StateBlock& block, unsigned char out[kStateFileSize]);
void DecodeStateBytes(const unsigned char* bytes, int count, StateBlock& block);

void ResetStateBlock();
void ReadStateFile();
void WriteStateFile();
