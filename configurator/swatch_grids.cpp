/*
 * Turns a fresh left press into a choice. The open panel selects its grid, the pointer position is
 * mapped to a 1-based cell number, and choiceTarget selects which state word receives that number.
 * Setting reloadPending flags the change. Nothing is stored for a press held over from an earlier
 * frame, while a panel is sliding, for a point outside the cells, or for a target that does not
 * belong to the open panel.
 */
#include "configurator/swatch_grids.h"

#include <cstdint>

#include "configurator/input.h"
#include "configurator/state_block.h"

namespace {

struct Grid {
  int columns;
  int rows;
  int cells;
  int cellSize;            // pixels, both ends of a range inclusive: first .. first + size - 1
  const int32_t* columnX;  // first pixel of each column
  const int32_t* rowY;     // first pixel of each row
};

// Fixed screen positions; the cells don't move with the panel pictures.
const int32_t kColourColumns[] = {896, 989, 1082, 1175};
const int32_t kColourRows[] = {37, 130, 223, 316, 409, 502, 594};
const int32_t kVariantColumns[] = {911, 979, 1049, 1119, 1189};
const int32_t kVariantRows[] = {71, 153, 234};

const Grid kColourGrid = {4, 7, 26, 88, kColourColumns, kColourRows};
const Grid kVariantGrid = {5, 3, 15, 59, kVariantColumns, kVariantRows};

int IndexOf(const int32_t* firsts, int count, int size, int32_t v) {
  for (int i = 0; i < count; ++i)
    if (v >= firsts[i] && v <= firsts[i] + size - 1) return i;
  return -1;
}

// Cell number under the point, or 0 for none.
int CellAt(const Grid& g, int32_t x, int32_t y) {
  const int c = IndexOf(g.columnX, g.columns, g.cellSize, x);
  const int r = IndexOf(g.rowY, g.rows, g.cellSize, y);
  if (c < 0 || r < 0) return 0;
  // Cells are numbered row-major from 1. On the colour grid, 0-based column 2 of row 1 gives 1 * 4
  // + 2 + 1 = 7. The last row holds 25 to 28, and 27 and 28 are refused because the grid has only
  // 26 cells.
  const int n = r * g.columns + c + 1;
  return n <= g.cells ? n : 0;
}

// A target gives a word only when it belongs to the open panel's kind. A colour target with the
// variant panel open gives null, and HandleSwatchPress then stores nothing.
int32_t* TargetWord(int32_t panelState, int32_t target) {
  StateBlock& s = stateBlock;
  if (panelState == ColourPanelOpen) {
    if (target == TargetFrameColour) return &s.frameColour;
    if (target == TargetSecondColour) return &s.secondColour;
  } else if (panelState == VariantPanelOpen) {
    if (target == TargetVariant) return &s.variant;
    if (target == TargetSecondVariant) return &s.secondVariant;
    if (target == TargetThirdVariant) return &s.thirdVariant;
  }
  return nullptr;
}

}  // namespace

void HandleSwatchPress() {
  StateBlock& s = stateBlock;
  if (pressHeldFrames != 0) return;
  if (s.panelState != ColourPanelOpen && s.panelState != VariantPanelOpen) return;
  const Grid& grid = s.panelState == ColourPanelOpen ? kColourGrid : kVariantGrid;
  const int cell = CellAt(grid, mouseX, mouseY);
  if (cell == 0) return;
  int32_t* word = TargetWord(s.panelState, s.choiceTarget);
  if (!word) return;
  *word = cell;
  s.reloadPending = 1;
}
