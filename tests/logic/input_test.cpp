// Pointer input: hit rectangles, hover words, fresh presses, the buttons and the click.
#include <climits>
#include <string>

#include "platform/platform.h"
#include "tests/support/program_fixture.h"

namespace {

// Each value indexes HoverWords' order; kNone means no word is set.
enum Hover { kNone = -1, kRow1 = 0, kRow2, kRow3, kRow4, kRow5, kIcon };

// The six hover words in a fixed order: rows 1 to 5, then the icon.
std::vector<int32_t> HoverWords() {
  const StateBlock& s = stateBlock;
  return {s.hoverRow1, s.hoverRow2, s.hoverRow3, s.hoverRow4, s.hoverRow5, s.hoverIcon};
}

// The expected hover list, e.g. OnlyHover(kRow3) is {0,0,1,0,0,0} and OnlyHover(kNone) is all
// zeros.
std::vector<int32_t> OnlyHover(Hover h) {
  std::vector<int32_t> words(6, 0);
  if (h != kNone) words[h] = 1;
  return words;
}

// Points inside each target, for tables that only care which thing is pressed.
constexpr int kRowX = 1100;
// Row k spans y from 315+76(k-1) to 377+76(k-1) inclusive, a height of 63, with 13-pixel bands
// between rows. Row 1's middle is 346 and row 5's is 650.
int RowY(int k) { return 346 + 76 * (k - 1); }  // middle of button row k
// The icon spans x 1033..1143 and y 116..208, so this point lies well inside it.
constexpr int kIconX = 1088, kIconY = 160;

}  // namespace

using InputTest = ProgramTest;

using InputHitTest = InputTest;

// Each point is tried with no button (hover) and with a fresh left press in screen mode 2
// (the press acts on the same rectangle the hover names).
TEST_F(InputHitTest, EdgesOfEveryRectangleAndTheBandsBetween) {
  struct Case {
    int x, y;
    Hover hover;
  };
  // Rows span x 923..1255. Each rectangle includes its edge pixels, and one pixel past any edge
  // hovers nothing.
  const Case cases[] = {
      // Row x edges, row 1 y edges.
      {923, 315, kRow1}, {1255, 377, kRow1}, {923, 377, kRow1}, {1255, 315, kRow1},
      {922, 346, kNone}, {1256, 346, kNone}, {1000, 314, kNone},
      // Bands and the other rows' edges.
      {1000, 378, kNone}, {1000, 390, kNone}, {1000, 391, kRow2}, {1000, 453, kRow2},
      {1000, 454, kNone}, {1000, 466, kNone}, {1000, 467, kRow3}, {1000, 529, kRow3},
      {1000, 530, kNone}, {1000, 542, kNone}, {1000, 543, kRow4}, {1000, 605, kRow4},
      {1000, 606, kNone}, {1000, 618, kNone}, {1000, 619, kRow5}, {1000, 681, kRow5},
      {1000, 682, kNone}, {922, 650, kNone}, {1256, 650, kNone},
      // Icon button corners and the points just outside it.
      {1033, 116, kIcon}, {1143, 208, kIcon}, {1033, 208, kIcon}, {1143, 116, kIcon},
      {1032, 150, kNone}, {1144, 150, kNone}, {1100, 115, kNone}, {1100, 209, kNone},
      // Between the icon and row 1.
      {1100, 250, kNone},
      // Outside the window.
      {-1, -1, kNone}, {-1, 346, kNone}, {1280, 346, kNone}, {5000, 160, kNone},
      {1100, 720, kNone}, {1100, -1, kNone}, {INT_MIN, INT_MIN, kNone}, {INT_MAX, INT_MAX, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.x) + "," + std::to_string(c.y));
    ResetProgramState();
    fake::Reset();
    StartIdle();
    Frame(c.x, c.y);
    EXPECT_EQ(HoverWords(), OnlyHover(c.hover));
    EXPECT_EQ(stateBlock.panelState, NoPanel);

    // The same point again, now with a fresh left press.
    Frame(c.x, c.y, kMouseLeft);
    // Hover follows the state before the press, so it is the same in the press frame.
    EXPECT_EQ(HoverWords(), OnlyHover(c.hover));
    // In mode 2 only row 1 (the colour panel) and row 3 (the variant panel) open anything. The
    // icon clicks and reloads without a panel, and the mode stays 2 throughout, since the icon
    // also sets 2.
    const int32_t expectedPanel =
        c.hover == kRow1 ? ColourPanelOpening : c.hover == kRow3 ? VariantPanelOpening : NoPanel;
    EXPECT_EQ(stateBlock.panelState, expectedPanel);
    EXPECT_EQ(Clicks(), c.hover == kRow1 || c.hover == kRow3 || c.hover == kIcon ? 1 : 0);
    EXPECT_EQ(Reloaded(), c.hover == kIcon);
    EXPECT_EQ(stateBlock.screenMode, 2);
  }
}

TEST_F(InputHitTest, HoverDoesNotDependOnScreenMode) {
  // Out-of-range modes (0, -4, 100) give the same hover words as the rest.
  for (int32_t mode : {1, 3, 5, 7, 0, -4, 100}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    ResetProgramState();
    fake::Reset();
    StartIdle();
    stateBlock.screenMode = mode;
    for (int k = 1; k <= 5; ++k) {
      Frame(kRowX, RowY(k));
      EXPECT_EQ(HoverWords(), OnlyHover(static_cast<Hover>(k - 1)));
    }
    Frame(kIconX, kIconY);
    EXPECT_EQ(HoverWords(), OnlyHover(kIcon));
  }
}

// Any frame with the left or right button down raises the count, even off the window. Dragging
// onto row 1 is not fresh, so no panel opens. Only a frame with no button resets the count to 0,
// and the next press then acts.
TEST_F(InputHitTest, ButtonHeldOutsideTheWindowCountsAndIsNotFreshWhenItComesBack) {
  StartIdle();
  Frame(-50, 346, kMouseLeft);
  EXPECT_EQ(pressHeldFrames, 1);
  Frame(1300, 346, kMouseLeft);
  EXPECT_EQ(pressHeldFrames, 2);
  Frame(kRowX, RowY(1), kMouseLeft);  // dragged onto the frame-colour button
  EXPECT_EQ(pressHeldFrames, 3);
  EXPECT_EQ(stateBlock.panelState, NoPanel);
  // A y of 800 lies below the window's last row, 719.
  Frame(kRowX, 800, kMouseRight);
  EXPECT_EQ(pressHeldFrames, 4);
  EXPECT_EQ(Clicks(), 0);
  Frame(kRowX, RowY(1));
  EXPECT_EQ(pressHeldFrames, 0);
  Frame(kRowX, RowY(1), kMouseLeft);
  EXPECT_EQ(stateBlock.panelState, ColourPanelOpening);
}

using InputHoverTest = InputTest;

TEST_F(InputHoverTest, AllSixClearedInEveryStateButNoPanel) {
  // Every panelState other than NoPanel, including -1, INT_MIN and INT_MAX, clears all six words,
  // even with the pointer on a button.
  for (int32_t state : {1, 2, 3, 4, 5, 6, 7, -1, INT_MIN, INT_MAX}) {
    SCOPED_TRACE("panelState " + std::to_string(state));
    ResetProgramState();
    fake::Reset();
    StartIdle();
    stateBlock.panelState = state;
    stateBlock.colourPanelX = stateBlock.variantPanelX = 1000;  // no slide ends here
    // The words are set to 1 first, so the check shows they are cleared rather than merely never
    // set.
    for (int32_t* w : {&stateBlock.hoverRow1, &stateBlock.hoverRow2, &stateBlock.hoverRow3,
                       &stateBlock.hoverRow4, &stateBlock.hoverRow5, &stateBlock.hoverIcon})
      *w = 1;
    Frame(kRowX, RowY(1));
    EXPECT_EQ(HoverWords(), OnlyHover(kNone));
    Frame(kIconX, kIconY);
    EXPECT_EQ(HoverWords(), OnlyHover(kNone));
  }
}

// Hover is taken before the press acts, so the opening frame still names row 3. From the next
// frame the panel is no longer NoPanel, and all six are clear.
TEST_F(InputHoverTest, OpeningPressShowsHoverThenNoneFromTheNextFrame) {
  StartIdle();
  Frame(kRowX, RowY(3), kMouseLeft);
  EXPECT_EQ(stateBlock.panelState, VariantPanelOpening);
  EXPECT_EQ(HoverWords(), OnlyHover(kRow3));
  Frame(kRowX, RowY(3), kMouseLeft);
  EXPECT_EQ(HoverWords(), OnlyHover(kNone));
}

// Stored words, including the odd value 7, are all recomputed from the pointer in the first frame.
TEST_F(InputHoverTest, StoredHoverWordsAreReplacedInTheFirstFrame) {
  StateBlock b = Defaults();
  b.hoverRow2 = 1;
  b.hoverRow4 = 7;
  b.hoverIcon = 1;
  WriteStateFileBytes(b);
  Start();
  Frame(kRowX, RowY(5));
  EXPECT_EQ(HoverWords(), OnlyHover(kRow5));
}

using InputPressTest = InputTest;

// Five left frames count 1..5 with one click. Adding the right button, then the right alone, keeps
// counting to 7. The left alone again at 8 is not fresh. Only a frame with no button ends the
// hold, after which the next left press clicks.
TEST_F(InputPressTest, HoldingTheLeftButtonActsOnceUntilAllButtonsAreUp) {
  StartIdle();
  for (int i = 1; i <= 5; ++i) {
    Frame(kIconX, kIconY, kMouseLeft);
    EXPECT_EQ(pressHeldFrames, i);
  }
  EXPECT_EQ(Clicks(), 1);
  // The right button joining and the left leaving keep the press held.
  Frame(kIconX, kIconY, kMouseLeft | kMouseRight);
  Frame(kIconX, kIconY, kMouseRight);
  EXPECT_EQ(pressHeldFrames, 7);
  Frame(kIconX, kIconY, kMouseLeft);
  EXPECT_EQ(Clicks(), 1);
  Frame(kIconX, kIconY);
  EXPECT_EQ(pressHeldFrames, 0);
  Frame(kIconX, kIconY, kMouseLeft);
  EXPECT_EQ(Clicks(), 2);
}

// The middle button does not raise the count and resets a held count to 0, so for holding it
// counts as no button. Left plus middle is then fresh.
TEST_F(InputPressTest, MiddleButtonAloneNeverActsAndEndsAHold) {
  StartIdle();
  Frame(kRowX, RowY(1), kMouseMiddle);
  EXPECT_EQ(stateBlock.panelState, NoPanel);
  EXPECT_EQ(pressHeldFrames, 0);
  Frame(-100, -100, kMouseLeft);
  Frame(-100, -100, kMouseLeft);
  EXPECT_EQ(pressHeldFrames, 2);
  Frame(kRowX, RowY(1), kMouseMiddle);
  EXPECT_EQ(pressHeldFrames, 0);
  Frame(kRowX, RowY(1), kMouseLeft | kMouseMiddle);  // fresh again
  EXPECT_EQ(stateBlock.panelState, ColourPanelOpening);
  EXPECT_EQ(Clicks(), 1);
}

// With the left down, the left is acted on and the buttons are read once, so the second reading
// for the right test is skipped.
TEST_F(InputPressTest, BothButtonsDownLooksOnlyAtTheLeft) {
  StartIdle();
  Frame(kRowX, RowY(1), kMouseLeft | kMouseRight);
  EXPECT_EQ(stateBlock.panelState, ColourPanelOpening);
  EXPECT_EQ(Clicks(), 1);
  EXPECT_EQ(fake::CountOf("ReadMouseButtons"), 1);  // no second reading for the right test

  // A fresh right press on the mode-1 button with the left also down flips nothing.
  ResetProgramState();
  fake::Reset();
  StartIdle();
  stateBlock.screenMode = 1;
  // In mode 1, row 1 does nothing for the left, and the right is not looked at while the left is
  // down, so the toggle stays and nothing clicks.
  Frame(kRowX, RowY(1), kMouseLeft | kMouseRight);
  EXPECT_EQ(stateBlock.modeOneToggle, 0);
  EXPECT_EQ(Clicks(), 0);
}

// The right held first (count 1) makes the left joining it a continued hold (count 2), not a fresh
// press.
TEST_F(InputPressTest, LeftAddedToAHeldRightIsNotFresh) {
  StartIdle();
  Frame(kRowX, 800, kMouseRight);
  Frame(kRowX, RowY(1), kMouseRight | kMouseLeft);
  EXPECT_EQ(stateBlock.panelState, NoPanel);
  EXPECT_EQ(Clicks(), 0);
  EXPECT_EQ(pressHeldFrames, 2);
}

// The right test uses the second reading of the frame, taken only when the left bit is clear.
TEST_F(InputPressTest, RightTestUsesTheSecondReading) {
  // first and second are the button bits of the frame's two readings. closes means the open colour
  // panel starts closing, and held is the count expected afterwards.
  struct Case {
    int first, second;
    bool closes;
    int held;
  };
  // Only the second reading decides: right then none neither closes nor counts, while none then
  // right does both. A middle bit beside the right still closes, and middle alone never does.
  const Case cases[] = {
      {0, kMouseRight, true, 1},
      {kMouseRight, 0, false, 0},
      {kMouseRight, kMouseRight | kMouseMiddle, true, 1},
      {kMouseMiddle, kMouseMiddle, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    ResetProgramState();
    fake::Reset();
    StartIdle();
    stateBlock.panelState = ColourPanelOpen;
    stateBlock.colourPanelX = 869;
    // The pointer is off the window, so only the right test can act.
    fake::FrameInput f = At(-100, -100, c.first);
    f.secondButtons = c.second;
    Frames({f});
    EXPECT_EQ(fake::CountOf("ReadMouseButtons"), 2);
    EXPECT_EQ(stateBlock.panelState, c.closes ? ColourPanelClosing : ColourPanelOpen);
    EXPECT_EQ(pressHeldFrames, c.held);
  }
}

// From INT32_MAX-1, three held frames stop at INT32_MAX. A right press while the hold goes on is
// not fresh, so nothing clicks.
TEST_F(InputPressTest, CounterStopsAtTheTopInsteadOfWrapping) {
  StartIdle();
  pressHeldFrames = INT32_MAX - 1;
  for (int i = 0; i < 3; ++i) Frame(kIconX, kIconY, kMouseLeft);
  EXPECT_EQ(pressHeldFrames, INT32_MAX);
  Frame(kIconX, kIconY, kMouseRight);
  EXPECT_EQ(pressHeldFrames, INT32_MAX);
  EXPECT_EQ(Clicks(), 0);
}

using InputModeOneTest = InputTest;

TEST_F(InputModeOneTest, FreshRightPressFlipsTheToggleOnlyOnRowOneInModeOne) {
  struct Case {
    int32_t mode;
    int x, y;
    int32_t before, after;
  };
  // Only mode 1, with a fresh right press inside row 1 (including its corners 923,315 and
  // 1255,377), flips the toggle. A stored 0 becomes 1, and any other value (1, 2, -5) becomes 0. A
  // click is expected only when the value changes, so 2 to 0 clicks as well.
  const Case cases[] = {
      {1, kRowX, RowY(1), 0, 1},  {1, kRowX, RowY(1), 1, 0},  {1, kRowX, RowY(1), 2, 0},
      {1, kRowX, RowY(1), -5, 0}, {1, 923, 315, 0, 1},        {1, 1255, 377, 0, 1},
      {1, 922, 346, 0, 0},        {1, kRowX, 378, 0, 0},      {1, kRowX, RowY(2), 0, 0},
      {1, kIconX, kIconY, 0, 0},  {1, -100, -100, 1, 1},      {2, kRowX, RowY(1), 0, 0},
      {3, kRowX, RowY(1), 1, 1},  {7, kRowX, RowY(1), 0, 0},  {0, kRowX, RowY(1), 0, 0},
      {-1, kRowX, RowY(1), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " at " + std::to_string(c.x) + "," +
                 std::to_string(c.y) + " toggle " + std::to_string(c.before));
    ResetProgramState();
    fake::Reset();
    StartIdle();
    stateBlock.screenMode = c.mode;
    stateBlock.modeOneToggle = c.before;
    Frame(c.x, c.y, kMouseRight);
    EXPECT_EQ(stateBlock.modeOneToggle, c.after);
    EXPECT_EQ(Clicks(), c.after != c.before ? 1 : 0);
    EXPECT_EQ(stateBlock.panelState, NoPanel);
    EXPECT_EQ(stateBlock.screenMode, c.mode);
    EXPECT_EQ(pressHeldFrames, 1);
  }
}

// Four held frames flip once. A release and a new right press flip back. The left on row 1 in mode
// 1 does nothing.
TEST_F(InputModeOneTest, HeldRightFlipsOnceAndLeftDoesNothing) {
  StartIdle();
  stateBlock.screenMode = 1;
  for (int i = 0; i < 4; ++i) Frame(kRowX, RowY(1), kMouseRight);
  EXPECT_EQ(stateBlock.modeOneToggle, 1);
  EXPECT_EQ(Clicks(), 1);
  Frame(kRowX, RowY(1));
  Frame(kRowX, RowY(1), kMouseRight);
  EXPECT_EQ(stateBlock.modeOneToggle, 0);
  EXPECT_EQ(Clicks(), 2);
  Frame(kRowX, RowY(1));
  Frame(kRowX, RowY(1), kMouseLeft);
  EXPECT_EQ(stateBlock.modeOneToggle, 0);
  EXPECT_EQ(stateBlock.panelState, NoPanel);
  // A right press that follows a held left one is not fresh.
  Frame(kRowX, RowY(1), kMouseRight);
  EXPECT_EQ(stateBlock.modeOneToggle, 0);
  EXPECT_EQ(Clicks(), 2);
}

TEST_F(InputModeOneTest, NoFlipWhileAPanelIsShown) {
  // Any panel state other than NoPanel, including the out-of-range 9, blocks the flip.
  for (int32_t state : std::initializer_list<int32_t>{ColourPanelOpening, ColourPanelOpen, VariantPanelOpen, VariantPanelClosing, 9}) {
    SCOPED_TRACE("panelState " + std::to_string(state));
    ResetProgramState();
    fake::Reset();
    StartIdle();
    stateBlock.screenMode = 1;
    stateBlock.panelState = state;
    stateBlock.colourPanelX = stateBlock.variantPanelX = 1000;
    Frame(kRowX, RowY(1), kMouseRight);
    EXPECT_EQ(stateBlock.modeOneToggle, 0);
    EXPECT_EQ(Clicks(), 0);
  }
}

using InputButtonTest = InputTest;

// A fresh left press on each button row, by screen mode. Per row 1..5: '-' nothing, 'F' the
// colour panel for the frame colour, 'S' the colour panel for the second colour, 'V' the
// variant panel.
TEST_F(InputButtonTest, RowsOpenTheirPanelsOnlyInTheirScreenModes) {
  struct Case {
    int32_t mode;
    const char* rows;
  };
  // Modes 3 and 4 add row 2 for the second colour, and mode 2 has rows 1 and 3. Every other mode,
  // including 0, 8 and the int ends, opens nothing, and rows 4 and 5 never act.
  const Case cases[] = {
      {1, "-----"}, {2, "F-V--"}, {3, "FSV--"}, {4, "FSV--"}, {5, "-----"}, {6, "-----"},
      {7, "-----"}, {0, "-----"}, {-1, "-----"}, {8, "-----"}, {INT_MIN, "-----"},
      {INT_MAX, "-----"},
  };
  for (const Case& c : cases) {
    for (int row = 1; row <= 5; ++row) {
      SCOPED_TRACE("mode " + std::to_string(c.mode) + " row " + std::to_string(row));
      ResetProgramState();
      fake::Reset();
      StartIdle();
      stateBlock.screenMode = c.mode;
      // The target starts at TargetThirdVariant, so a row that does not act is seen to leave it
      // alone.
      stateBlock.choiceTarget = TargetThirdVariant;
      Frame(kRowX, RowY(row), kMouseLeft);

      int32_t panel = NoPanel, target = TargetThirdVariant;
      switch (c.rows[row - 1]) {
        case 'F': panel = ColourPanelOpening, target = TargetFrameColour; break;
        case 'S': panel = ColourPanelOpening, target = TargetSecondColour; break;
        case 'V': panel = VariantPanelOpening, target = TargetVariant; break;
      }
      EXPECT_EQ(stateBlock.panelState, panel);
      EXPECT_EQ(stateBlock.choiceTarget, target);
      EXPECT_EQ(Clicks(), panel != NoPanel ? 1 : 0);
      EXPECT_FALSE(Reloaded());
      EXPECT_EQ(stateBlock.screenMode, c.mode);
      // The slide's first step has already run, and the positions are left to it.
      EXPECT_EQ(stateBlock.colourPanelX, panel == ColourPanelOpening ? 1270 : 1280);
      EXPECT_EQ(stateBlock.variantPanelX, panel == VariantPanelOpening ? 1270 : 1280);
    }
  }
}

TEST_F(InputButtonTest, IconBringsBackModeTwoAndReloadsWithOneClick) {
  // From any mode, even out-of-range ones, the icon sets mode 2 with one click. The reload runs in
  // the same frame and clears the flag.
  for (int32_t mode : {1, 2, 3, 5, 7, 0, -3, 99, INT_MIN}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    ResetProgramState();
    fake::Reset();
    StartIdle();
    stateBlock.screenMode = mode;
    Frame(kIconX, kIconY, kMouseLeft);
    EXPECT_EQ(stateBlock.screenMode, 2);
    EXPECT_EQ(stateBlock.panelState, NoPanel);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_TRUE(Reloaded());
    EXPECT_EQ(stateBlock.reloadPending, 0);

    // After the icon, the panel buttons act.
    Frame(kIconX, kIconY);
    // After a release, row 3 opens the variant panel, as in mode 2's row table.
    Frame(kRowX, RowY(3), kMouseLeft);
    EXPECT_EQ(stateBlock.panelState, VariantPanelOpening);
    EXPECT_EQ(Clicks(), 2);
  }
}

TEST_F(InputButtonTest, IconActsOnlyInNoPanel) {
  StartIdle();
  stateBlock.screenMode = 5;
  stateBlock.panelState = VariantPanelOpen;
  stateBlock.variantPanelX = 869;
  stateBlock.choiceTarget = TargetNone;  // the icon lies on variant cell 8, which stores nothing
  Frame(kIconX, kIconY, kMouseLeft);
  EXPECT_EQ(stateBlock.screenMode, 5);
  EXPECT_EQ(Clicks(), 0);
  EXPECT_FALSE(Reloaded());
}

TEST_F(InputButtonTest, ClickGoesToTheClickSoundStartingAtOnceAndRestarting) {
  StartIdle();
  Frame(kRowX, RowY(1), kMouseLeft);
  const std::vector<fake::Call> plays = fake::CallsOf({"PlaySoundHandle"});
  ASSERT_EQ(plays.size(), 1u);
  // The sound played is clickSound, with the arguments 1 and 1, and a positive handle shows the
  // sound loaded.
  EXPECT_EQ(plays[0].args, std::vector<int>({clickSound, 1, 1}));
  EXPECT_GT(clickSound, 0);
}

// The click table, in the first frame of the program (start-up leaves reloadPending at 1)
// and in a later frame.
TEST_F(InputButtonTest, ClicksPerEvent) {
  struct Case {
    const char* what;
    int x, y, buttons;
    int firstFrameClicks, laterClicks;
  };
  // Each fresh left press in the first frame counts one click more than in a later frame, whether
  // or not it hits a button. Right and middle presses add none in either frame.
  const Case cases[] = {
      {"no button", kRowX, RowY(1), 0, 0, 0},
      {"left on nothing", 100, 100, kMouseLeft, 1, 0},
      {"left on row 4", kRowX, RowY(4), kMouseLeft, 1, 0},
      {"left on the icon", kIconX, kIconY, kMouseLeft, 1, 1},
      {"left on the frame-colour button", kRowX, RowY(1), kMouseLeft, 2, 1},
      {"left on the variant button", kRowX, RowY(3), kMouseLeft, 2, 1},
      {"right on the frame-colour button", kRowX, RowY(1), kMouseRight, 0, 0},
      {"middle on the icon", kIconX, kIconY, kMouseMiddle, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetProgramState();
    fake::Reset();
    Start();
    fake::calls.clear();
    Frame(c.x, c.y, c.buttons);
    EXPECT_EQ(Clicks(), c.firstFrameClicks) << "first frame";

    ResetProgramState();
    fake::Reset();
    StartIdle();
    Frame(c.x, c.y, c.buttons);
    EXPECT_EQ(Clicks(), c.laterClicks) << "later frame";
  }
}

// The first frame's press opens the colour panel for the frame colour with two clicks, a count of
// 1 and the reload flag cleared.
TEST_F(InputButtonTest, FirstFrameIsFreshAndItsImagesLoadOnce) {
  Start();
  fake::calls.clear();
  Frame(kRowX, RowY(1), kMouseLeft);
  EXPECT_EQ(stateBlock.panelState, ColourPanelOpening);
  EXPECT_EQ(stateBlock.choiceTarget, TargetFrameColour);
  EXPECT_EQ(Clicks(), 2);
  EXPECT_EQ(pressHeldFrames, 1);
  EXPECT_EQ(stateBlock.reloadPending, 0);
  // Held into the second frame: nothing more.
  Frame(kRowX, RowY(1), kMouseLeft);
  EXPECT_EQ(Clicks(), 2);
}

TEST_F(InputButtonTest, NoButtonActsWhileAPanelIsShown) {
  // In mode 3, where rows 1 to 3 all act, none of them does anything while a panel is shown. The
  // target stays TargetVariant.
  for (int32_t state : {ColourPanelOpening, ColourPanelClosing, VariantPanelOpening,
                        VariantPanelOpen, VariantPanelClosing}) {
    for (int row : {1, 2, 3}) {
      SCOPED_TRACE("panelState " + std::to_string(state) + " row " + std::to_string(row));
      ResetProgramState();
      fake::Reset();
      StartIdle();
      stateBlock.screenMode = 3;
      stateBlock.panelState = state;
      stateBlock.choiceTarget = TargetVariant;
      stateBlock.colourPanelX = stateBlock.variantPanelX = 1000;
      if (state == VariantPanelOpen) stateBlock.variantPanelX = 869;
      Frame(kRowX, RowY(row), kMouseLeft);
      EXPECT_EQ(stateBlock.panelState, state);
      EXPECT_EQ(stateBlock.choiceTarget, TargetVariant);
      EXPECT_EQ(Clicks(), 0);
    }
  }
}

// The second-colour button: the colour panel for the second colour, then picks land there.
TEST_F(InputButtonTest, SecondColourButtonOpensTheColourPanelForTheSecondColour) {
  StartIdle();
  stateBlock.screenMode = 4;
  // The point 923,391 is row 2's top-left corner.
  Frame(923, 391, kMouseLeft);
  EXPECT_EQ(stateBlock.panelState, ColourPanelOpening);
  EXPECT_EQ(stateBlock.choiceTarget, TargetSecondColour);
  EXPECT_EQ(Clicks(), 1);
  // Forty-one empty frames bring the colour panel to ColourPanelOpen.
  for (int i = 0; i < 41; ++i) Frame(-100, -100);
  EXPECT_EQ(stateBlock.panelState, ColourPanelOpen);
  // The pick goes to secondColour only; frameColour keeps its value of 1, and the pick clicks.
  Frame(1000, 150, kMouseLeft);  // colour cell 6
  EXPECT_EQ(stateBlock.secondColour, 6);
  EXPECT_EQ(stateBlock.frameColour, 1);
  EXPECT_EQ(Clicks(), 2);
  // A right press closes the panel, and 41 frames later it is gone, with the target still
  // TargetSecondColour.
  Frame(-100, -100, kMouseRight);
  for (int i = 0; i < 41; ++i) Frame(-100, -100);
  EXPECT_EQ(stateBlock.panelState, NoPanel);
  EXPECT_EQ(stateBlock.choiceTarget, TargetSecondColour);
  // Row 2's lower edge.
  Frame(1255, 453, kMouseLeft);
  EXPECT_EQ(stateBlock.panelState, ColourPanelOpening);
}
