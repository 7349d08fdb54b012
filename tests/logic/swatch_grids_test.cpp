// Swatch grids: which cell a press lands on, which word it sets, and what follows a pick.
#include <climits>
#include <string>

#include "configurator/swatch_grids.h"
#include "platform/platform.h"
#include "tests/support/program_fixture.h"

namespace {

// One grid under test: the panel state in which it takes presses, the target word the tests open
// it with, and its number of cells, which is also the highest value a pick stores.
struct GridLayout {
  const char* name;
  int32_t openState;
  int32_t target;
  int cells;
};

// The colour grid's cells are 1..26 and the variant grid's are 1..15, as laid out in the walk
// below.
const GridLayout kColourGrid = {"colour", ColourPanelOpen, TargetFrameColour, 26};
const GridLayout kVariantGrid = {"variant", VariantPanelOpen, TargetVariant, 15};

// Put into the choice words before a press. 99 is no cell of either grid, so a word still holding
// it afterwards shows that nothing was stored.
constexpr int32_t kUnset = 99;

std::string Where(int x, int y) { return "at " + std::to_string(x) + "," + std::to_string(y); }

}  // namespace

class SwatchTest : public ProgramTest {
 protected:
  // Opens a panel as it stands after its slide, with the given target.
  static void Open(int32_t state, int32_t target) {
    // Only the opened panel's x is set, to 869, the x the tests give a panel whose slide has
    // ended. The other panel keeps its position.
    stateBlock.panelState = state;
    stateBlock.choiceTarget = target;
    if (state == ColourPanelOpen) stateBlock.colourPanelX = 869;
    if (state == VariantPanelOpen) stateBlock.variantPanelX = 869;
  }

  // The five choice words are set alike, so Choices() shows exactly which word a press changed.
  static void SetChoices(int32_t v) {
    StateBlock& s = stateBlock;
    s.frameColour = s.secondColour = s.variant = s.secondVariant = s.thirdVariant = v;
  }
  static std::vector<int32_t> Choices() {
    const StateBlock& s = stateBlock;
    return {s.frameColour, s.secondColour, s.variant, s.secondVariant, s.thirdVariant};
  }

  // A fresh press and its release. Returns the cell stored in the open grid's default target
  // word, or 0 when nothing was stored; checks that a pick clicks once and a miss is silent.
  int PickAt(const GridLayout& g, int x, int y) {
    // The watched word is frameColour for the colour grid and variant for the variant grid, the
    // words their default targets store into.
    int32_t& word = g.openState == ColourPanelOpen ? stateBlock.frameColour : stateBlock.variant;
    word = kUnset;
    fake::calls.clear();
    Frame(x, y, kMouseLeft);
    // Cells start at 1, so a return of 0 cannot be mistaken for a pick.
    const int picked = word == kUnset ? 0 : word;
    // A pick must click once and request a reload, and a miss must do neither. Either way, the
    // pressed frame leaves pressHeldFrames at 1.
    EXPECT_EQ(Clicks(), picked ? 1 : 0) << Where(x, y);
    EXPECT_EQ(Reloaded(), picked != 0) << Where(x, y);
    EXPECT_EQ(pressHeldFrames, 1);
    // The release frame ends the hold, so the next PickAt is again a fresh press. After both
    // frames, the panel and target must be as opened, because neither a pick nor a miss closes the
    // grid.
    Frame(x, y);
    EXPECT_EQ(stateBlock.panelState, g.openState);
    EXPECT_EQ(stateBlock.choiceTarget, g.target);
    return picked;
  }
};

using SwatchGridTest = SwatchTest;

// Every cell's corners and centre pick it; one pixel beyond any of its edges picks nothing.
// Each place of both grids, both ends inclusive; cell 0: the two places of colour row 7 that
// are no cells.
TEST_F(SwatchGridTest, WalkOfEveryCell) {
  // Colour cells are 88 pixels square. Columns start at 896, 989, 1082 and 1175, and rows step by
  // 93 from y 37, except that the last row starts at 594, leaving a 4-pixel gap above it instead
  // of 5. Variant cells are 59 square. Their column gaps are 9 then 11 pixels, and their row gaps
  // are 23 and 22.
  struct Place {
    const GridLayout* grid;
    int cell, x1, y1, x2, y2;
  };
  const Place places[] = {
      {&kColourGrid, 1, 896, 37, 983, 124}, {&kColourGrid, 2, 989, 37, 1076, 124},
      {&kColourGrid, 3, 1082, 37, 1169, 124}, {&kColourGrid, 4, 1175, 37, 1262, 124},
      {&kColourGrid, 5, 896, 130, 983, 217}, {&kColourGrid, 6, 989, 130, 1076, 217},
      {&kColourGrid, 7, 1082, 130, 1169, 217}, {&kColourGrid, 8, 1175, 130, 1262, 217},
      {&kColourGrid, 9, 896, 223, 983, 310}, {&kColourGrid, 10, 989, 223, 1076, 310},
      {&kColourGrid, 11, 1082, 223, 1169, 310}, {&kColourGrid, 12, 1175, 223, 1262, 310},
      {&kColourGrid, 13, 896, 316, 983, 403}, {&kColourGrid, 14, 989, 316, 1076, 403},
      {&kColourGrid, 15, 1082, 316, 1169, 403}, {&kColourGrid, 16, 1175, 316, 1262, 403},
      {&kColourGrid, 17, 896, 409, 983, 496}, {&kColourGrid, 18, 989, 409, 1076, 496},
      {&kColourGrid, 19, 1082, 409, 1169, 496}, {&kColourGrid, 20, 1175, 409, 1262, 496},
      {&kColourGrid, 21, 896, 502, 983, 589}, {&kColourGrid, 22, 989, 502, 1076, 589},
      {&kColourGrid, 23, 1082, 502, 1169, 589}, {&kColourGrid, 24, 1175, 502, 1262, 589},
      {&kColourGrid, 25, 896, 594, 983, 681}, {&kColourGrid, 26, 989, 594, 1076, 681},
      {&kColourGrid, 0, 1082, 594, 1169, 681}, {&kColourGrid, 0, 1175, 594, 1262, 681},
      {&kVariantGrid, 1, 911, 71, 969, 129}, {&kVariantGrid, 2, 979, 71, 1037, 129},
      {&kVariantGrid, 3, 1049, 71, 1107, 129}, {&kVariantGrid, 4, 1119, 71, 1177, 129},
      {&kVariantGrid, 5, 1189, 71, 1247, 129}, {&kVariantGrid, 6, 911, 153, 969, 211},
      {&kVariantGrid, 7, 979, 153, 1037, 211}, {&kVariantGrid, 8, 1049, 153, 1107, 211},
      {&kVariantGrid, 9, 1119, 153, 1177, 211}, {&kVariantGrid, 10, 1189, 153, 1247, 211},
      {&kVariantGrid, 11, 911, 234, 969, 292}, {&kVariantGrid, 12, 979, 234, 1037, 292},
      {&kVariantGrid, 13, 1049, 234, 1107, 292}, {&kVariantGrid, 14, 1119, 234, 1177, 292},
      {&kVariantGrid, 15, 1189, 234, 1247, 292},
  };
  // The grid is reopened, after Restart, only when the walk moves to the other grid. PickAt leaves
  // the panel open, so the picks within one grid need no reopening.
  const GridLayout* open = nullptr;
  for (const Place& p : places) {
    const GridLayout& g = *p.grid;
    if (open != &g) {
      Restart();
      Open(g.openState, g.target);
      open = &g;
    }
    SCOPED_TRACE(std::string(g.name) + " cell " + std::to_string(p.cell));
    const int x1 = p.x1, y1 = p.y1, x2 = p.x2, y2 = p.y2;
    // The four corners and the integer centre; cell 1's centre is (939, 80).
    const int inside[][2] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}, {(x1 + x2) / 2, (y1 + y2) / 2}};
    for (const auto& q : inside) EXPECT_EQ(PickAt(g, q[0], q[1]), p.cell) << Where(q[0], q[1]);
    // Each corner is pushed one pixel out across each of its two edges. For inner cells these
    // points fall in the gaps between cells, so the gaps are checked too.
    const int outside[][2] = {{x1 - 1, y1}, {x1, y1 - 1}, {x2 + 1, y1}, {x2, y1 - 1},
                              {x1 - 1, y2}, {x1, y2 + 1}, {x2 + 1, y2}, {x2, y2 + 1}};
    for (const auto& q : outside) EXPECT_EQ(PickAt(g, q[0], q[1]), 0) << Where(q[0], q[1]);
  }
}

TEST_F(SwatchGridTest, NamedEdgePoints) {
  struct Case {
    const GridLayout* grid;
    int x, y, cell;
  };
  // Besides cell edges, the cases include points far off the grid, negative coordinates and the
  // int extremes, all of which must pick nothing. (1030,640) is cell 26, and (983,593) lies in the
  // 4-pixel gap above cell 25.
  const Case cases[] = {
      {&kColourGrid, 896, 37, 1},    {&kColourGrid, 983, 124, 1},   {&kColourGrid, 984, 124, 0},
      {&kColourGrid, 989, 37, 2},    {&kColourGrid, 1262, 589, 24}, {&kColourGrid, 983, 593, 0},
      {&kColourGrid, 983, 594, 25},  {&kColourGrid, 989, 594, 26},  {&kColourGrid, 1076, 681, 26},
      {&kColourGrid, 1030, 640, 26}, {&kColourGrid, 1082, 600, 0},  {&kColourGrid, 1175, 600, 0},
      {&kColourGrid, 1262, 681, 0},  {&kColourGrid, 1000, 682, 0},  {&kColourGrid, 1263, 37, 0},
      {&kColourGrid, 895, 37, 0},    {&kColourGrid, 896, 36, 0},    {&kColourGrid, 1000, 315, 0},
      {&kColourGrid, 1000, 316, 14}, {&kColourGrid, -1, 37, 0},     {&kColourGrid, 896, -1, 0},
      {&kColourGrid, 1300, 100, 0},  {&kColourGrid, 1000, 800, 0},  {&kColourGrid, INT_MIN, INT_MIN, 0},
      {&kColourGrid, INT_MAX, INT_MAX, 0},
      {&kVariantGrid, 911, 71, 1},   {&kVariantGrid, 970, 71, 0},   {&kVariantGrid, 978, 71, 0},
      {&kVariantGrid, 979, 71, 2},   {&kVariantGrid, 1037, 129, 2}, {&kVariantGrid, 1038, 100, 0},
      {&kVariantGrid, 1048, 100, 0}, {&kVariantGrid, 1049, 100, 3}, {&kVariantGrid, 1247, 292, 15},
      {&kVariantGrid, 1248, 292, 0}, {&kVariantGrid, 1189, 293, 0}, {&kVariantGrid, 1000, 130, 0},
      {&kVariantGrid, 1000, 152, 0}, {&kVariantGrid, 1000, 153, 7}, {&kVariantGrid, 1000, 233, 0},
      {&kVariantGrid, 1000, 234, 12}, {&kVariantGrid, 910, 71, 0},  {&kVariantGrid, 911, 70, 0},
      {&kVariantGrid, -5, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.grid->name) + " " + Where(c.x, c.y));
    Restart();
    Open(c.grid->openState, c.grid->target);
    EXPECT_EQ(PickAt(*c.grid, c.x, c.y), c.cell);
  }
}

// (1200, 250) is colour cell 12 and variant cell 15.
TEST_F(SwatchGridTest, TargetTableByPanelAndTarget) {
  struct Case {
    int32_t state, target;
    int word;  // index into Choices(), or -1 for none
    int value;
  };
  std::vector<Case> cases;
  // Target values outside 1..5 that neither grid stores for, the int extremes included.
  const int32_t odd[] = {0, 6, -1, 100, INT_MIN, INT_MAX};
  cases.push_back({ColourPanelOpen, TargetFrameColour, 0, 12});
  cases.push_back({ColourPanelOpen, TargetSecondColour, 1, 12});
  // The colour grid with any variant target, and below the variant grid with any colour target,
  // must store nothing and stay silent.
  for (int32_t t : {TargetVariant, TargetSecondVariant, TargetThirdVariant}) cases.push_back({ColourPanelOpen, t, -1, 0});
  for (int32_t t : odd) cases.push_back({ColourPanelOpen, t, -1, 0});
  cases.push_back({VariantPanelOpen, TargetVariant, 2, 15});
  cases.push_back({VariantPanelOpen, TargetSecondVariant, 3, 15});
  cases.push_back({VariantPanelOpen, TargetThirdVariant, 4, 15});
  for (int32_t t : {TargetFrameColour, TargetSecondColour}) cases.push_back({VariantPanelOpen, t, -1, 0});
  for (int32_t t : odd) cases.push_back({VariantPanelOpen, t, -1, 0});
  // No grid outside the two open states, whatever the target.
  for (int32_t s : {0, 1, 3, 4, 6, 7, -1})
    for (int32_t t : {1, 2, 3, 4, 5}) cases.push_back({s, t, -1, 0});

  for (const Case& c : cases) {
    SCOPED_TRACE("panelState " + std::to_string(c.state) + " target " + std::to_string(c.target));
    Restart();
    SetChoices(kUnset);
    stateBlock.panelState = c.state;
    stateBlock.choiceTarget = c.target;
    stateBlock.colourPanelX = stateBlock.variantPanelX = 1000;  // no slide ends in this frame
    Frame(1200, 250, kMouseLeft);
    std::vector<int32_t> expected(5, kUnset);
    if (c.word >= 0) expected[c.word] = c.value;
    EXPECT_EQ(Choices(), expected);
    EXPECT_EQ(Clicks(), c.word >= 0 ? 1 : 0);
    EXPECT_EQ(Reloaded(), c.word >= 0);
    EXPECT_EQ(stateBlock.choiceTarget, c.target);
    // Outside the two open states the frame may change panelState, so panelState is checked only
    // for the open ones.
    if (c.state == ColourPanelOpen || c.state == VariantPanelOpen) {
      EXPECT_EQ(stateBlock.panelState, c.state);
    }
  }
}

// Called alone: a miss or a target that stores nothing leaves reloadPending as it was.
TEST_F(SwatchGridTest, MissLeavesReloadPendingAsItWas) {
  struct Case {
    int32_t state, target;
    int x, y, held;
    bool picks;
  };
  const Case cases[] = {
      {ColourPanelOpen, TargetFrameColour, 986, 100, 0, false},  // column gap
      {ColourPanelOpen, TargetFrameColour, 1100, 650, 0, false}, // row 7, column 3
      {ColourPanelOpen, TargetVariant, 940, 100, 0, false},      // target of the other panel
      {ColourPanelOpen, TargetFrameColour, 940, 100, 1, false},  // not fresh
      {ColourPanelOpening, TargetFrameColour, 940, 100, 0, false},
      {VariantPanelOpen, TargetVariant, 940, 140, 0, false},     // row gap
      {ColourPanelOpen, TargetFrameColour, 940, 100, 0, true},
      {VariantPanelOpen, TargetThirdVariant, 940, 100, 0, true},
  };
  for (const Case& c : cases) {
    // Each case runs with reloadPending at 0 and at 1. A miss must leave either value unchanged,
    // and a pick must give 1 from both, so a pick sets the word rather than toggling it.
    for (int32_t pending : {0, 1}) {
      SCOPED_TRACE("state " + std::to_string(c.state) + " target " + std::to_string(c.target) + " " +
                   Where(c.x, c.y) + " pending " + std::to_string(pending));
      ResetProgramState();
      stateBlock = Defaults();
      SetChoices(kUnset);
      stateBlock.panelState = c.state;
      stateBlock.choiceTarget = c.target;
      stateBlock.reloadPending = pending;
      mouseX = c.x;
      mouseY = c.y;
      pressHeldFrames = c.held;
      HandleSwatchPress();
      EXPECT_EQ(stateBlock.reloadPending, c.picks ? 1 : pending);
      EXPECT_EQ(Choices() != std::vector<int32_t>(5, kUnset), c.picks);
      EXPECT_EQ(stateBlock.panelState, c.state);
      EXPECT_EQ(stateBlock.choiceTarget, c.target);
      EXPECT_EQ(pressHeldFrames, c.held);
    }
  }
}

using SwatchPickTest = SwatchTest;

// Picking the cell that is already chosen still counts: one click, a load of f-12 from cg\d_f,
// three FreeImage calls, and reloadPending back at 0 within the same frame.
TEST_F(SwatchPickTest, PickOfTheChosenCellStillReloadsAndClicks) {
  StartIdle();
  Open(ColourPanelOpen, TargetFrameColour);
  stateBlock.frameColour = 12;
  Frame(1200, 250, kMouseLeft);
  EXPECT_EQ(stateBlock.frameColour, 12);
  EXPECT_EQ(Clicks(), 1);
  bool loaded = false;
  for (const fake::Call& c : fake::CallsOf({"LoadImageFile"})) loaded |= c.text == "cg\\d_f\\f-12.png";
  EXPECT_TRUE(loaded);
  EXPECT_EQ(fake::CountOf("FreeImage"), 3);
  EXPECT_EQ(stateBlock.reloadPending, 0);
}

// The last cells take the same road: one click, counter from 0 to 1.
TEST_F(SwatchPickTest, LastCellsPickLikeAnyOther) {
  for (const GridLayout* g : {&kColourGrid, &kVariantGrid}) {
    SCOPED_TRACE(g->name);
    Restart();
    Open(g->openState, g->target);
    // (1000,650) lies in colour cell 26 and (1200,260) in variant cell 15, the last cell of each
    // grid.
    const int x = g == &kColourGrid ? 1000 : 1200;
    const int y = g == &kColourGrid ? 650 : 260;
    Frame(x, y, kMouseLeft);
    EXPECT_EQ(g == &kColourGrid ? stateBlock.frameColour : stateBlock.variant, g->cells);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_EQ(pressHeldFrames, 1);
  }
}

// After the first pick, the left button stays down while moving to other cells, later joined by
// the right button, and nothing more is picked. A frame with only the middle button down ends the
// hold. The next left press is then fresh and picks cell 15.
TEST_F(SwatchPickTest, HeldButtonMovedToAnotherCellPicksNothingMore) {
  StartIdle();
  Open(VariantPanelOpen, TargetSecondVariant);
  Frame(940, 100, kMouseLeft);
  EXPECT_EQ(stateBlock.secondVariant, 1);
  Frame(1000, 100, kMouseLeft);
  Frame(1200, 260, kMouseLeft);
  Frame(1200, 260, kMouseLeft | kMouseRight);
  EXPECT_EQ(stateBlock.secondVariant, 1);
  EXPECT_EQ(Clicks(), 1);
  Frame(1200, 260, kMouseMiddle);  // all that is down is the middle: the hold ends
  Frame(1200, 260, kMouseLeft);
  EXPECT_EQ(stateBlock.secondVariant, 15);
  EXPECT_EQ(Clicks(), 2);
  EXPECT_EQ(stateBlock.panelState, VariantPanelOpen);
}

TEST_F(SwatchPickTest, BothButtonsOverACellPickAndKeepThePanelOpen) {
  StartIdle();
  Open(ColourPanelOpen, TargetFrameColour);
  // (1000,150) is colour cell 6. The added right button must neither close the panel nor move it
  // from 869.
  Frame(1000, 150, kMouseLeft | kMouseRight);
  EXPECT_EQ(stateBlock.frameColour, 6);
  EXPECT_EQ(stateBlock.panelState, ColourPanelOpen);
  EXPECT_EQ(stateBlock.colourPanelX, 869);
  EXPECT_EQ(Clicks(), 1);
}

// With no panel open, the press starts the colour panel's slide. The grid takes presses only in
// the open state, so frameColour keeps 9 even though the point lies on cell 14 of the open grid.
TEST_F(SwatchPickTest, OpeningPressOverACellPicksNothing) {
  StartIdle();
  stateBlock.frameColour = 9;
  Frame(1000, 340, kMouseLeft);  // frame-colour button, and colour cell 14 when the panel is open
  EXPECT_EQ(stateBlock.panelState, ColourPanelOpening);
  EXPECT_EQ(stateBlock.frameColour, 9);
  EXPECT_EQ(Clicks(), 1);
}

// The buttons under an open panel: only the cells there count, and no button acts.
TEST_F(SwatchPickTest, ButtonsUnderAnOpenPanelAreOnlyCells) {
  struct Case {
    int32_t state, target;
    int x, y;
    int32_t frameColour, variant;
  };
  // With the colour panel open, (1000,340) and (1000,470) pick cells 14 and 18. With the variant
  // panel open they lie below its last row, which ends at 292, and pick nothing. screenMode
  // staying 2 shows that no button acted.
  const Case cases[] = {
      {ColourPanelOpen, TargetFrameColour, 1000, 340, 14, kUnset},  // row 1
      {ColourPanelOpen, TargetFrameColour, 1000, 470, 18, kUnset},  // row 3
      {ColourPanelOpen, TargetFrameColour, 1100, 498, kUnset, kUnset},  // row 3, in a gap
      {VariantPanelOpen, TargetVariant, 1000, 340, kUnset, kUnset},
      {VariantPanelOpen, TargetVariant, 1000, 470, kUnset, kUnset},
      {VariantPanelOpen, TargetVariant, 1088, 160, kUnset, 8},  // the icon lies on variant cell 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state) + " " + Where(c.x, c.y));
    Restart();
    SetChoices(kUnset);
    Open(c.state, c.target);
    Frame(c.x, c.y, kMouseLeft);
    EXPECT_EQ(stateBlock.frameColour, c.frameColour);
    EXPECT_EQ(stateBlock.variant, c.variant);
    EXPECT_EQ(stateBlock.panelState, c.state);
    EXPECT_EQ(stateBlock.choiceTarget, c.target);
    EXPECT_EQ(stateBlock.screenMode, 2);
  }
}

using SwatchStateFileTest = SwatchTest;

TEST_F(SwatchStateFileTest, StoredOpenPanelPicksWithItsStoredTarget) {
  struct Case {
    const char* what;
    int32_t state, target, colourX, variantX;
    int x, y;
    int word;  // index into Choices(), or -1
    int32_t value;
  };
  const Case cases[] = {
      {"colour at 1000", ColourPanelOpen, TargetFrameColour, 1000, 1280, 896, 37, 0, 1},
      {"second colour", ColourPanelOpen, TargetSecondColour, 869, 1280, 1262, 589, 1, 24},
      {"second variant", VariantPanelOpen, TargetSecondVariant, 1280, 869, 1247, 292, 3, 15},
      {"third variant", VariantPanelOpen, TargetThirdVariant, 1280, 869, 979, 71, 4, 2},
      {"variant at rest", VariantPanelOpen, TargetVariant, 1280, 1280, 911, 71, 2, 1},
      {"mismatch", VariantPanelOpen, TargetSecondColour, 1280, 869, 911, 71, -1, 0},
      {"no target", ColourPanelOpen, 0, 869, 1280, 896, 37, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetProgramState();
    fake::Reset();
    StateBlock b = Defaults();
    b.panelState = c.state;
    b.choiceTarget = c.target;
    b.colourPanelX = c.colourX;
    b.variantPanelX = c.variantX;
    b.frameColour = b.secondColour = 3;
    b.variant = b.secondVariant = b.thirdVariant = 4;
    WriteStateFileBytes(b);
    Start();
    // A frame with no button down, away from every grid, so the next frame's press is fresh.
    Frame(-100, -100);
    fake::calls.clear();
    Frame(c.x, c.y, kMouseLeft);
    std::vector<int32_t> expected = {3, 3, 4, 4, 4};
    if (c.word >= 0) expected[c.word] = c.value;
    // Picks follow the stored target, and a mismatched or zero target stores nothing. The stored
    // panel x values, even 1000 or 1280 for an open panel, must be unchanged after the press.
    EXPECT_EQ(Choices(), expected);
    EXPECT_EQ(Clicks(), c.word >= 0 ? 1 : 0);
    EXPECT_EQ(stateBlock.panelState, c.state);
    EXPECT_EQ(stateBlock.colourPanelX, c.colourX);
    EXPECT_EQ(stateBlock.variantPanelX, c.variantX);
  }
}

// In the first frame reloadPending is still 1 from start-up: a miss keeps it, so the click
// rule plays once; a pick plays once as well, not twice.
TEST_F(SwatchStateFileTest, FirstFramePressOnAnOpenPanel) {
  for (bool onCell : {false, true}) {
    SCOPED_TRACE(onCell ? "on a cell" : "in a gap");
    ResetProgramState();
    fake::Reset();
    StateBlock b = Defaults();
    b.panelState = ColourPanelOpen;
    b.choiceTarget = TargetFrameColour;
    b.colourPanelX = 869;
    b.frameColour = 5;
    WriteStateFileBytes(b);
    Start();
    fake::calls.clear();
    // (1200,250) is colour cell 12, and (986,250) lies in the gap between the first two columns.
    Frame(onCell ? 1200 : 986, 250, kMouseLeft);
    EXPECT_EQ(stateBlock.frameColour, onCell ? 12 : 5);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_EQ(stateBlock.reloadPending, 0);
  }
}

// 999 and -4 fit no cell, yet they are read from the file unchanged and survive a press in a gap.
// The press at (983,594), the top-right corner of cell 25, replaces only secondColour, the stored
// target.
TEST_F(SwatchStateFileTest, OutOfRangeChoiceStaysUntilAPickOverwritesIt) {
  StateBlock b = Defaults();
  b.panelState = ColourPanelOpen;
  b.choiceTarget = TargetSecondColour;
  b.colourPanelX = 869;
  b.secondColour = 999;
  b.frameColour = -4;
  WriteStateFileBytes(b);
  Start();
  Frame(-100, -100);
  Frame(986, 250, kMouseLeft);  // gap
  Frame(-100, -100);
  EXPECT_EQ(stateBlock.secondColour, 999);
  Frame(983, 594, kMouseLeft);
  EXPECT_EQ(stateBlock.secondColour, 25);
  EXPECT_EQ(stateBlock.frameColour, -4);
}
