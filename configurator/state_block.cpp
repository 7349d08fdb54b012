/*
 * Keeps the single state record and converts it to and from the state file as 32 little-endian
 * words, in the order of the kWords member-pointer table. Reading decodes whatever prefix the file
 * provides over the current record, so any words past the end of a short file keep the values they
 * held before, such as those from ResetStateBlock. After decoding, an unknown panel state is
 * forced back to NoPanel. Writing encodes the whole record and passes the 128 bytes to the
 * platform's whole-file replacement.
 */
#include "configurator/state_block.h"

#include "platform/platform.h"

StateBlock stateBlock;

const char* const kStateFileName = "SAVEDATA.DAT";

namespace {

// File order of the words; the file is built from this table, not from the memory layout.
int32_t StateBlock::* const kWords[kStateWordCount] = {
    &StateBlock::hoverRow1,         &StateBlock::hoverRow2,         &StateBlock::hoverRow3,
    &StateBlock::hoverRow4,         &StateBlock::hoverRow5,         &StateBlock::screenMode,
    &StateBlock::frameColour,       &StateBlock::secondColour,      &StateBlock::variant,
    &StateBlock::secondVariant,     &StateBlock::thirdVariant,      &StateBlock::variantPanelX,
    &StateBlock::variantPanelY,     &StateBlock::colourPanelX,      &StateBlock::colourPanelY,
    &StateBlock::panelState,        &StateBlock::choiceTarget,      &StateBlock::reloadPending,
    &StateBlock::pulseRed,          &StateBlock::pulseGreen,        &StateBlock::pulseBlue,
    &StateBlock::pulseRedFalling,   &StateBlock::pulseGreenFalling, &StateBlock::pulseBlueFalling,
    &StateBlock::reserved24,        &StateBlock::hoverIcon,         &StateBlock::reserved26,
    &StateBlock::reserved27,        &StateBlock::reserved28,        &StateBlock::reserved29,
    &StateBlock::reserved30,        &StateBlock::modeOneToggle,
};

}  // namespace

// There is no range check here: index must be 0 to 31, because kWords has kStateWordCount entries.
int32_t& StateWord(StateBlock& block, int index) { return block.*kWords[index]; }

void EncodeStateBlock(const StateBlock& block, unsigned char out[kStateFileSize]) {
  for (int i = 0; i < kStateWordCount; ++i) {
    // Each word is written low byte first. For example, 1280 (0x500) becomes the bytes 00 05 00
    // 00.
    const uint32_t v = static_cast<uint32_t>(block.*kWords[i]);
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<unsigned char>(v >> (8 * b));
  }
}

// Patches the record one byte at a time, so a file that stops mid-word still sets that word's low
// bytes. For example, 6 bytes set word 0 whole and the two low bytes of word 1, and the high bytes
// of word 1 keep their old values.
void DecodeStateBytes(const unsigned char* bytes, int count, StateBlock& block) {
  // Bytes past the record size are ignored.
  if (count > kStateFileSize) count = kStateFileSize;
  for (int pos = 0; pos < count; ++pos) {
    int32_t& word = block.*kWords[pos / 4];
    const int shift = 8 * (pos % 4);
    uint32_t v = static_cast<uint32_t>(word);
    // Clears only the target byte and then ORs in the file byte. The shift runs 0, 8, 16, 24
    // within each word.
    v = (v & ~(0xFFu << shift)) | (static_cast<uint32_t>(bytes[pos]) << shift);
    word = static_cast<int32_t>(v);
  }
}

// Sets the fresh-start choices and parks both panels. reloadPending, hoverIcon and the reserved
// words keep whatever values they held.
void ResetStateBlock() {
  StateBlock& s = stateBlock;
  s.hoverRow1 = s.hoverRow2 = s.hoverRow3 = s.hoverRow4 = s.hoverRow5 = 0;
  s.screenMode = 2;
  s.frameColour = 1;
  s.secondColour = 1;
  s.variant = 1;
  s.secondVariant = 1;
  s.thirdVariant = 1;
  s.variantPanelX = 1280;
  s.variantPanelY = 15;
  s.colourPanelX = 1280;
  s.colourPanelY = 15;
  s.panelState = NoPanel;
  s.choiceTarget = TargetNone;
  s.pulseRed = s.pulseGreen = s.pulseBlue = 0;
  s.pulseRedFalling = s.pulseGreenFalling = s.pulseBlueFalling = 0;
  s.modeOneToggle = 0;
}

void ReadStateFile() {
  unsigned char bytes[kStateFileSize];
  const int count = ReadFilePrefix(kStateFileName, bytes, kStateFileSize);
  // A missing, unreadable or empty file leaves the record untouched.
  if (count <= 0) return;
  DecodeStateBytes(bytes, count, stateBlock);
  // No panel code acts on any other panel state: such a word would leave the window deaf to
  // every press, and be saved again for the next start.
  if (stateBlock.panelState < NoPanel || stateBlock.panelState > VariantPanelClosing)
    stateBlock.panelState = NoPanel;
}

void WriteStateFile() {
  unsigned char bytes[kStateFileSize];
  EncodeStateBlock(stateBlock, bytes);
  // A failed save keeps the previous file whole; nothing is reported to the user.
  ReplaceFileContents(kStateFileName, bytes, kStateFileSize);
}
