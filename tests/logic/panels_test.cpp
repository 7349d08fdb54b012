// Swatch panels: the slides, their ends, the state machine's gates and stored positions.
#include <climits>
#include <string>

#include "configurator/panels.h"
#include "platform/platform.h"
#include "tests/support/program_fixture.h"

namespace {

// Row 1 opens the colour panel and row 3 the variant panel, as the buttonY fields of kColour and
// kVariant show.
constexpr int kRowX = 1100;
constexpr int kRow1Y = 346, kRow3Y = 498;
constexpr int kCell1X = 940, kCell1Y = 100;  // cell 1 of both grids

// Bundles what differs between the two panels so each test can run once per panel: member pointers
// to this panel's x and the other panel's x, its three panelState values, the y of its row button,
// the choiceTarget it sets when opened, and the picture drawn for it.
struct PanelWords {
  int32_t StateBlock::*x;
  int32_t StateBlock::*otherX;
  int32_t opening, open, closing;
  int buttonY;
  int32_t target;
  const char* picture;
};

const PanelWords kColour = {&StateBlock::colourPanelX, &StateBlock::variantPanelX,
                            ColourPanelOpening, ColourPanelOpen, ColourPanelClosing,
                            kRow1Y, TargetFrameColour, "cg\\parts\\c26.png"};
const PanelWords kVariant = {&StateBlock::variantPanelX, &StateBlock::colourPanelX,
                             VariantPanelOpening, VariantPanelOpen, VariantPanelClosing,
                             kRow3Y, TargetVariant, "cg\\parts\\c15.png"};

}  // namespace

class PanelTest : public ProgramTest {
 protected:
  // Where the last frame drew a picture, or INT_MIN when it wasn't drawn.
  static int DrawnX(const char* picture) {
    // INT_MIN marks "not drawn"; a later matching DrawImage overwrites an earlier one, and args[0]
    // is read as its x.
    int x = INT_MIN;
    for (const fake::Call& c : fake::CallsOf({"DrawImage"}))
      if (c.text == picture) x = c.args[0];
    return x;
  }
};

using PanelSlideTest = PanelTest;

TEST_F(PanelSlideTest, FortyTwoFramesInFromRestThenFortyTwoOut) {
  for (const PanelWords* p : {&kColour, &kVariant}) {
    SCOPED_TRACE(p->picture);
    Restart();
    stateBlock.*(p->otherX) = 1111;  // never touched by this panel's slide

    // In: 1270 .. 870 in frames 1 to 41, 869 in frame 42.
    Frame(kRowX, p->buttonY, kMouseLeft);
    EXPECT_EQ(stateBlock.choiceTarget, p->target);
    for (int k = 1; k <= 42; ++k) {
      if (k > 1) Frame(-100, -100);
      SCOPED_TRACE("in, frame " + std::to_string(k));
      // Each frame of opening moves 10 left of 1280, so frame 41 gives 1280 - 410 = 870; frame 42
      // would reach 860, past the end, so it snaps to 869 and the state turns open.
      const int32_t x = k <= 41 ? 1280 - 10 * k : 869;
      ASSERT_EQ(stateBlock.*(p->x), x);
      ASSERT_EQ(stateBlock.panelState, k <= 41 ? p->opening : p->open);
      // The step runs before the draw within a frame.
      ASSERT_EQ(DrawnX(p->picture), x);  // drawn where the step put it, in the same frame
      ASSERT_EQ(stateBlock.*(p->otherX), 1111);
    }
    Idle(5);
    EXPECT_EQ(stateBlock.*(p->x), 869);
    EXPECT_EQ(stateBlock.panelState, p->open);

    // Out: 879 .. 1279 in frames 1 to 41, 1280 in frame 42.
    Frame(-100, -100, kMouseRight);
    for (int k = 1; k <= 42; ++k) {
      if (k > 1) Frame(-100, -100);
      SCOPED_TRACE("out, frame " + std::to_string(k));
      // Closing from 869, frame 41 gives 869 + 410 = 1279; frame 42 would reach 1289, so it snaps
      // to 1280 and the state becomes NoPanel.
      const int32_t x = k <= 41 ? 869 + 10 * k : 1280;
      ASSERT_EQ(stateBlock.*(p->x), x);
      ASSERT_EQ(stateBlock.panelState, k <= 41 ? p->closing : NoPanel);
      ASSERT_EQ(stateBlock.*(p->otherX), 1111);
    }
    EXPECT_EQ(Clicks(), 1);  // the opening press only; closing is silent
    EXPECT_EQ(stateBlock.choiceTarget, p->target);  // kept after closing
  }
}

// Buttons act again from frame 43 of a closing, not in frame 42 when the slide ends.
TEST_F(PanelSlideTest, ButtonsActAgainFromTheFrameAfterTheClosingEnds) {
  for (int pressFrame : {42, 43}) {
    SCOPED_TRACE("press in frame " + std::to_string(pressFrame));
    Restart();
    stateBlock.panelState = ColourPanelOpen;
    stateBlock.colourPanelX = 869;
    Frame(-100, -100, kMouseRight);  // frame 1
    // Frame 1 was the right press and frames 2 to pressFrame - 1 are idle, so the next Frame is
    // frame pressFrame.
    Idle(pressFrame - 2);
    // Clearing the record makes Clicks count only the press frame.
    fake::calls.clear();
    Frame(kRowX, kRow3Y, kMouseLeft);
    EXPECT_EQ(stateBlock.panelState, pressFrame == 42 ? NoPanel : VariantPanelOpening);
    EXPECT_EQ(Clicks(), pressFrame == 42 ? 0 : 1);
    // The panel is at 1280 in both cases, so the frame, not the position, decides whether the row
    // acts.
    EXPECT_EQ(stateBlock.colourPanelX, 1280);
  }
}

// Swatches take picks from frame 43 of an opening from rest.
TEST_F(PanelSlideTest, SwatchPicksStartTheFrameAfterThePanelArrives) {
  for (int pressFrame : {42, 43}) {
    SCOPED_TRACE("press in frame " + std::to_string(pressFrame));
    Restart();
    stateBlock.frameColour = 9;
    Frame(kRowX, kRow1Y, kMouseLeft);  // frame 1
    Idle(pressFrame - 2);
    Frame(kCell1X, kCell1Y, kMouseLeft);
    EXPECT_EQ(stateBlock.panelState, ColourPanelOpen);
    // In frame 42 the panel arrives and turns open, but a press in that same frame is not taken as
    // a pick; in frame 43 it is.
    EXPECT_EQ(stateBlock.frameColour, pressFrame == 42 ? 9 : 1);
    // Resetting to 9 makes the next frame's effect visible.
    stateBlock.frameColour = 9;
    Frame(kCell1X, kCell1Y, kMouseLeft);  // held into the open panel: never a pick
    EXPECT_EQ(stateBlock.frameColour, 9);
    Frame(kCell1X, kCell1Y);
    Frame(kCell1X, kCell1Y, kMouseLeft);  // a new press is
    EXPECT_EQ(stateBlock.frameColour, 1);
    // Each accepted pick clicks on top of the opening press; the press in the arrival frame makes
    // no click.
    EXPECT_EQ(Clicks(), pressFrame == 42 ? 2 : 3);
  }
}

TEST_F(PanelSlideTest, PressesDuringASlideChangeNothing) {
  struct Press {
    int x, y, buttons;
  };
  // Covers both row buttons, the icon at 1088,160, a grid cell, a right press off any button, a
  // right press on a row, and both buttons on a cell.
  const Press presses[] = {
      {kRowX, kRow1Y, kMouseLeft}, {kRowX, kRow3Y, kMouseLeft}, {1088, 160, kMouseLeft},
      {kCell1X, kCell1Y, kMouseLeft}, {-100, -100, kMouseRight}, {kRowX, kRow1Y, kMouseRight},
      {kCell1X, kCell1Y, kMouseLeft | kMouseRight},
  };
  for (const PanelWords* p : {&kColour, &kVariant}) {
    for (bool closing : {false, true}) {
      SCOPED_TRACE(std::string(p->picture) + (closing ? " closing" : " opening"));
      Restart();
      stateBlock.screenMode = 3;  // the icon would set 2; the rows act in 3
      stateBlock.frameColour = stateBlock.variant = 9;
      stateBlock.panelState = closing ? p->closing : p->opening;
      stateBlock.choiceTarget = p->target;
      // Seven presses take two frames each, 140 in all: 1200 ends at 1060 and 1000 at 1140, short
      // of 869 and 1280.
      int32_t x = closing ? 1000 : 1200;  // far enough that 14 steps don't end the slide
      stateBlock.*(p->x) = x;
      for (const Press& press : presses) {
        Frame(press.x, press.y, press.buttons);
        // Each frame, press or release, moves x 10 in the slide's direction.
        x += closing ? 10 : -10;
        Frame(-100, -100);  // release, so the next press is fresh
        x += closing ? 10 : -10;
        ASSERT_EQ(stateBlock.*(p->x), x);
        ASSERT_EQ(stateBlock.panelState, closing ? p->closing : p->opening);
      }
      EXPECT_EQ(stateBlock.choiceTarget, p->target);
      EXPECT_EQ(stateBlock.screenMode, 3);
      EXPECT_EQ(stateBlock.frameColour, 9);
      EXPECT_EQ(stateBlock.variant, 9);
      // The other panel stays at 1280 through every press.
      EXPECT_EQ(stateBlock.*(p->otherX), 1280);
      EXPECT_EQ(Clicks(), 0);
    }
  }
}

TEST_F(PanelSlideTest, RightHeldWhileSlidingInClosesTheFrameAfterArrival) {
  StartIdle();
  Frame(kRowX, kRow3Y, kMouseLeft);  // frame 1
  // Holding right from frame 2 to 42 does not cut the opening short; closing is only taken once
  // the panel is open.
  for (int k = 2; k <= 42; ++k) Frame(-100, -100, kMouseRight);
  EXPECT_EQ(stateBlock.panelState, VariantPanelOpen);
  EXPECT_EQ(stateBlock.variantPanelX, 869);
  // The closing starts and takes its first step in the same frame, 869 to 879.
  Frame(-100, -100, kMouseRight);  // frame 43
  EXPECT_EQ(stateBlock.panelState, VariantPanelClosing);
  EXPECT_EQ(stateBlock.variantPanelX, 879);
  // One continuous hold, left in frame 1 then right up to frame 43, counts as 43 frames.
  EXPECT_EQ(pressHeldFrames, 43);
}

TEST_F(PanelSlideTest, BothButtonsHeldKeepAnOpenPanelOpenUntilTheLeftLetsGo) {
  StartIdle();
  stateBlock.panelState = ColourPanelOpen;
  stateBlock.colourPanelX = 869;
  // With both buttons down on a cell, nothing is picked and no step is taken.
  for (int i = 0; i < 3; ++i) Frame(kCell1X, kCell1Y, kMouseLeft | kMouseRight);
  EXPECT_EQ(stateBlock.panelState, ColourPanelOpen);
  EXPECT_EQ(stateBlock.colourPanelX, 869);
  Frame(kCell1X, kCell1Y, kMouseRight);
  EXPECT_EQ(stateBlock.panelState, ColourPanelClosing);
}

// One step from a stored position: snaps, 64-bit-safe ends, and the other panel untouched.
TEST_F(PanelSlideTest, OneStepFromAnyStoredPosition) {
  struct Case {
    bool opening;
    int32_t from, to;
    bool ends;
  };
  // Opening snaps to 869 from any x at or below 879 and ends, while 880 gives 870 and goes on;
  // INT_MIN and INT_MIN + 9 also snap instead of going below INT_MIN. Closing mirrors this at 1270
  // and 1280, and INT_MAX - 10 or INT_MIN + 10 show x far past the other end still moves just 10.
  const Case cases[] = {
      {true, 1280, 1270, false},       {true, 880, 870, false},
      {true, 879, 869, true},          {true, 870, 869, true},
      {true, 869, 869, true},          {true, 500, 869, true},
      {true, -3000, 869, true},        {true, INT_MIN, 869, true},
      {true, INT_MIN + 9, 869, true},  {true, INT_MAX, INT_MAX - 10, false},
      {true, 2000, 1990, false},
      {false, 869, 879, false},        {false, 1269, 1279, false},
      {false, 1270, 1280, true},       {false, 1280, 1280, true},
      {false, 2000, 1280, true},       {false, INT_MAX, 1280, true},
      {false, INT_MAX - 9, 1280, true}, {false, INT_MIN, INT_MIN + 10, false},
      {false, 500, 510, false},
  };
  for (const PanelWords* p : {&kColour, &kVariant}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p->picture) + (c.opening ? " opening from " : " closing from ") +
                   std::to_string(c.from));
      ResetProgramState();
      // Starting from Defaults lets the checks below show that both y words stay at 15 after any
      // step.
      stateBlock = Defaults();
      stateBlock.panelState = c.opening ? p->opening : p->closing;
      stateBlock.*(p->x) = c.from;
      stateBlock.*(p->otherX) = 4321;
      const StateBlock before = stateBlock;
      StepPanelSlide();
      EXPECT_EQ(stateBlock.*(p->x), c.to);
      EXPECT_EQ(stateBlock.panelState,
                c.ends ? (c.opening ? p->open : NoPanel) : before.panelState);
      EXPECT_EQ(stateBlock.*(p->otherX), 4321);
      EXPECT_EQ(stateBlock.choiceTarget, before.choiceTarget);
      EXPECT_EQ(stateBlock.colourPanelY, 15);
      EXPECT_EQ(stateBlock.variantPanelY, 15);
    }
  }
}

// A slide from the far side moves 10 a frame until it passes its end.
TEST_F(PanelSlideTest, FromTheFarSideItSlidesUntilPastTheEnd) {
  StartIdle();
  stateBlock.panelState = ColourPanelClosing;
  // -20 lies beyond the open end, so this closing slide starts from the far side.
  stateBlock.colourPanelX = -20;
  Idle(129);  // -20 + 10 * 129 = 1270
  EXPECT_EQ(stateBlock.colourPanelX, 1270);
  EXPECT_EQ(stateBlock.panelState, ColourPanelClosing);
  // The next step would reach 1280, so it ends the slide.
  Idle(1);
  EXPECT_EQ(stateBlock.colourPanelX, 1280);
  EXPECT_EQ(stateBlock.panelState, NoPanel);
}

TEST_F(PanelSlideTest, StillStatesMoveNothing) {
  // Only opening and closing states move a panel; 0, 2 and 5 and any out-of-range value leave both
  // x values as they were.
  for (int32_t state : {0, 2, 5, 7, -1, 100, INT_MIN, INT_MAX}) {
    SCOPED_TRACE("panelState " + std::to_string(state));
    ResetProgramState();
    stateBlock = Defaults();
    stateBlock.panelState = state;
    stateBlock.colourPanelX = 1000;
    stateBlock.variantPanelX = 900;
    StepPanelSlide();
    EXPECT_EQ(stateBlock.panelState, state);
    EXPECT_EQ(stateBlock.colourPanelX, 1000);
    EXPECT_EQ(stateBlock.variantPanelX, 900);
  }
}

using PanelStateTest = PanelTest;

// A panelState outside 0..6: nothing slides, hovers, or takes a press; the counter and the
// click rule still work.
TEST_F(PanelStateTest, OutOfRangeStateDoesNothingButCount) {
  for (int32_t state : {7, -1, INT_MIN, INT_MAX}) {
    SCOPED_TRACE("panelState " + std::to_string(state));
    Restart();
    stateBlock.panelState = state;
    stateBlock.screenMode = 1;
    stateBlock.choiceTarget = TargetFrameColour;
    stateBlock.colourPanelX = 869;
    stateBlock.variantPanelX = 1000;
    Frame(kRowX, kRow1Y, kMouseRight);
    // A right press on row 1 sets no hover in this state.
    EXPECT_EQ(stateBlock.hoverRow1, 0);
    Frame(kRowX, kRow1Y);
    stateBlock.screenMode = 2;
    Frame(kRowX, kRow1Y, kMouseLeft);
    Frame(kRowX, kRow1Y);
    Frame(1088, 160, kMouseLeft);
    // The icon press still starts a fresh count of held frames even though it has no effect.
    EXPECT_EQ(pressHeldFrames, 1);
    EXPECT_EQ(stateBlock.hoverIcon, 0);
    Frame(1088, 160);
    Frame(kCell1X, kCell1Y, kMouseLeft);
    EXPECT_EQ(stateBlock.panelState, state);
    EXPECT_EQ(stateBlock.colourPanelX, 869);
    EXPECT_EQ(stateBlock.variantPanelX, 1000);
    // The earlier row press with screenMode 1 did not set the toggle.
    EXPECT_EQ(stateBlock.modeOneToggle, 0);
    EXPECT_EQ(stateBlock.screenMode, 2);
    EXPECT_EQ(stateBlock.frameColour, 1);
    EXPECT_EQ(stateBlock.choiceTarget, TargetFrameColour);
    EXPECT_EQ(Clicks(), 0);
  }
}

TEST_F(PanelStateTest, ChoiceTargetSurvivesClosingsAndFollowsEachOpening) {
  StartIdle();
  Frame(kRowX, kRow3Y, kMouseLeft);
  // The press frame plus 41 idle frames completes the 42-frame slide.
  Idle(41);
  Frame(-100, -100, kMouseRight);
  Idle(41);
  EXPECT_EQ(stateBlock.panelState, NoPanel);
  // Closing keeps the target; the next opening replaces it.
  EXPECT_EQ(stateBlock.choiceTarget, TargetVariant);
  Frame(kRowX, kRow1Y, kMouseLeft);
  EXPECT_EQ(stateBlock.choiceTarget, TargetFrameColour);
  Idle(41);
  Frame(-100, -100, kMouseRight);
  Idle(41);
  EXPECT_EQ(stateBlock.panelState, NoPanel);
  EXPECT_EQ(stateBlock.choiceTarget, TargetFrameColour);
  EXPECT_EQ(stateBlock.colourPanelX, 1280);
  EXPECT_EQ(stateBlock.variantPanelX, 1280);
}

using PanelStateFileTest = PanelTest;

// What the first frame after start shows, from the stored panel words.
TEST_F(PanelStateFileTest, StoredPanelsResumeInTheFirstFrame) {
  struct Case {
    const char* what;
    int32_t state, colourX, variantX;
    int32_t stateAfter, colourXAfter, variantXAfter;
  };
  const Case cases[] = {
      {"open colour", ColourPanelOpen, 869, 1280, ColourPanelOpen, 869, 1280},
      {"opening colour from 500", ColourPanelOpening, 500, 1280, ColourPanelOpen, 869, 1280},
      {"opening colour mid-way", ColourPanelOpening, 1000, 1280, ColourPanelOpening, 990, 1280},
      {"closing colour mid-way", ColourPanelClosing, 1000, 1280, ColourPanelClosing, 1010, 1280},
      {"closing variant from 2000", VariantPanelClosing, 1280, 2000, NoPanel, 1280, 1280},
      {"opening variant, colour stranded", VariantPanelOpening, 900, 875, VariantPanelOpen, 900, 869},
      {"no panel, variant stranded at 869", NoPanel, 1280, 869, NoPanel, 1280, 869},
      {"state 9, read as no panel", 9, 700, 700, NoPanel, 700, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetProgramState();
    fake::Reset();
    StateBlock b = Defaults();
    b.panelState = c.state;
    b.colourPanelX = c.colourX;
    b.variantPanelX = c.variantX;
    // Neither panel sets TargetSecondVariant, so finding it after the frame shows the stored
    // target passes through loading and the frame unchanged.
    b.choiceTarget = TargetSecondVariant;
    WriteStateFileBytes(b);
    Start();
    // The first frame takes one slide step from the stored words, as StepPanelSlide would.
    Frame(-100, -100);
    EXPECT_EQ(stateBlock.panelState, c.stateAfter);
    EXPECT_EQ(stateBlock.colourPanelX, c.colourXAfter);
    EXPECT_EQ(stateBlock.variantPanelX, c.variantXAfter);
    EXPECT_EQ(stateBlock.choiceTarget, TargetSecondVariant);
    // The pictures are drawn at the resulting x in that same first frame.
    EXPECT_EQ(DrawnX("cg\\parts\\c26.png"), c.colourXAfter);
    EXPECT_EQ(DrawnX("cg\\parts\\c15.png"), c.variantXAfter);
  }
}

TEST_F(PanelStateFileTest, StrandedVariantPanelOpensInOneFrameAndSlidesAway) {
  StateBlock b = Defaults();
  b.variantPanelX = 869;
  WriteStateFileBytes(b);
  Start();
  Frame(kRowX, kRow3Y);
  // Row 3 still reports a hover while the variant panel sits at 869 with no panel open.
  EXPECT_EQ(stateBlock.hoverRow3, 1);
  // The panel is already at 869, so the opening ends in this one frame.
  Frame(kRowX, kRow3Y, kMouseLeft);
  EXPECT_EQ(stateBlock.panelState, VariantPanelOpen);
  EXPECT_EQ(stateBlock.variantPanelX, 869);
  EXPECT_EQ(stateBlock.choiceTarget, TargetVariant);
  Frame(-100, -100);
  // A fresh right press closes from 869, taking the first step to 879 at once.
  Frame(-100, -100, kMouseRight);
  EXPECT_EQ(stateBlock.variantPanelX, 879);
  Idle(41);
  EXPECT_EQ(stateBlock.panelState, NoPanel);
  EXPECT_EQ(stateBlock.variantPanelX, 1280);
}

TEST_F(PanelStateFileTest, OpenColourPanelAtRestPicksAndClosesAtOnce) {
  StateBlock b = Defaults();
  b.panelState = ColourPanelOpen;
  // The state is open although x is at rest, so picks are taken without any slide in.
  b.colourPanelX = 1280;
  b.choiceTarget = TargetFrameColour;
  b.frameColour = 9;
  WriteStateFileBytes(b);
  Start();
  Frame(-100, -100);
  Frame(1200, 650, kMouseLeft);  // no cell: row 7 has only columns 1 and 2
  EXPECT_EQ(stateBlock.frameColour, 9);
  Frame(-100, -100);
  Frame(1000, 650, kMouseLeft);  // cell 26
  EXPECT_EQ(stateBlock.frameColour, 26);
  EXPECT_EQ(stateBlock.panelState, ColourPanelOpen);
  Frame(-100, -100);
  // Closing from 1280 snaps and ends in the first step.
  Frame(-100, -100, kMouseRight);
  EXPECT_EQ(stateBlock.panelState, NoPanel);
  EXPECT_EQ(stateBlock.colourPanelX, 1280);
}
