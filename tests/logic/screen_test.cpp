/*
 * Tests screen drawing by recording one frame's calls to the fake platform and comparing them, as
 * short text lines, with an expected list. Draw resets the program and the fake, runs start-up,
 * lets the test change words of the state block, forces a reload of the selected images, and then
 * draws one frame. DrawnFrame turns the recorded tint, clear, blend and image calls into lines in
 * call order. The cases cover the screen modes, hover and swatch words, the icon hover against the
 * panel state, the panel positions, and failed image loads.
 */
#include "configurator/screen.h"
#include "tests/support/program_fixture.h"

namespace {

// Keeps only the name after the last backslash. With no backslash, rfind gives npos and npos + 1
// wraps to 0, so the whole path is kept. An empty path becomes "-", which is how a draw of an
// empty or failed slot shows in the expected lists.
std::string Base(const std::string& path) {
  if (path.empty()) return "-";
  return path.substr(path.rfind('\\') + 1);
}

// Joins the first n values with commas, so {10,20,30,…} with n 3 gives "10,20,30". v must hold at
// least n values, because the loop indexes without a bound.
std::string Join(const std::vector<int>& v, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s;
}

// The frame's drawing as short lines: "T r,g,b", "C", "B m,p", "x,y image flag",
// "S x1,y1,x2,y2 image flag"; "-" names a draw of an empty or failed slot.
std::vector<std::string> DrawnFrame() {
  std::vector<std::string> out;
  // Calls of any other op are skipped, so only these five ops take part in a comparison. For
  // DrawImage, arguments 0 and 1 and the flag at 3 are kept. For DrawImageStretched, arguments
  // 0..3 and the flag at 5 are kept.
  for (const fake::Call& c : fake::calls) {
    if (c.op == "SetDrawTint") out.push_back("T " + Join(c.args, 3));
    else if (c.op == "ClearTarget") out.push_back("C");
    else if (c.op == "SetBlendMode") out.push_back("B " + Join(c.args, 2));
    else if (c.op == "DrawImage")
      out.push_back(Join(c.args, 2) + " " + Base(c.text) + " " + std::to_string(c.args[3]));
    else if (c.op == "DrawImageStretched")
      out.push_back("S " + Join(c.args, 4) + " " + Base(c.text) + " " + std::to_string(c.args[5]));
  }
  return out;
}

using Lines = std::vector<std::string>;

}  // namespace

class ScreenTest : public ProgramTest {
 protected:
  // Loads everything as at start-up, applies the words, reloads, and draws one frame.
  Lines Draw(const std::function<void(StateBlock&)>& words) {
    // The order matters. The words are applied after Start, so they override what start-up set.
    // Setting reloadPending makes ReloadSelectedImages load pictures for the new words. Clearing
    // the log only after the reload leaves just the frame's own draws.
    ResetProgramState();
    fake::Reset();
    Start();
    words(stateBlock);
    stateBlock.reloadPending = 1;
    ReloadSelectedImages();
    fake::calls.clear();
    DrawScreen();
    return DrawnFrame();
  }
};

// The pulse words 10,20,30 appear as the tint "T 10,20,30" just before bg2, and white is restored
// straight after it. Both panels are drawn at their default position, x 1280.
TEST_F(ScreenTest, DefaultStateDrawsTheModeTwoPictureWithBothPanelsOffScreen) {
  const Lines drawn = Draw([](StateBlock& s) {
    s.pulseRed = 10;
    s.pulseGreen = 20;
    s.pulseBlue = 30;
  });
  const Lines expected = {
      "T 255,255,255",       "C",                  "B 0,0",               "0,0 bg1-1.png 1",
      "T 10,20,30",          "909,17 bg2.png 1",   "T 255,255,255",       "15,60 shadow1.png 1",
      "32,111 f-1.png 1",    "32,111 r1-1.png 1",  "907,15 ico.png 1",    "17,640 basic.png 1",
      "923,315 fc1a.png 1",  "461,669 fc-1.png 1", "923,467 rc1a.png 1",  "672,669 rc-a.png 1",
      "1280,15 c15.png 1",   "1280,15 c26.png 1",
  };
  EXPECT_EQ(drawn, expected);
}

// Compared with the default frame: frame colour 5 gives f-5 and fc-5, variant 3 gives rc-c, and
// second colour 9 adds fc2b and fc-9. The button pictures end in b where mode 2's end in a. The
// stretched ico-basic comes from hoverIcon.
TEST_F(ScreenTest, ModeThreeAddsTheSecondColourAndHoverPicturesFollowTheirWords) {
  const Lines drawn = Draw([](StateBlock& s) {
    s.screenMode = 3;
    s.frameColour = 5;
    s.secondColour = 9;
    s.variant = 3;
    s.hoverRow1 = 1;
    s.hoverRow2 = 1;
    s.hoverRow3 = 7;  // any non-zero value counts as set
    s.hoverIcon = 1;
  });
  const Lines expected = {
      "T 255,255,255",       "C",                  "B 0,0",               "0,0 bg1-1.png 1",
      "T 0,0,0",             "909,17 bg2.png 1",   "T 255,255,255",       "15,60 shadow1.png 1",
      "32,111 f-5.png 1",    "32,111 - 1",         "32,111 - 1",          "907,15 ico.png 1",
      "17,640 - 1",          "923,315 fc1b.png 1", "461,669 fc-5.png 1",  "923,391 fc2b.png 1",
      "574,669 fc-9.png 1",  "923,467 rc1b.png 1", "672,669 rc-c.png 1",
      "S 1028,111,1148,213 ico-basic.png 1",      "1280,15 c15.png 1",   "1280,15 c26.png 1",
  };
  EXPECT_EQ(drawn, expected);
}

// Every mode-1 layout draws bg1-2 with flag 0 over bg1-1. Toggle 0 gives button ffcb and no
// swatch. Toggle 1 gives ffcc, the fc-4 swatch at 574 and the variant swatch rc-b. Any other
// toggle gives ffcd with only fc-1.
TEST_F(ScreenTest, ModeOneHasTwoLayoutsByItsToggle) {
  const Lines off = Draw([](StateBlock& s) {
    s.screenMode = 1;
    s.modeOneToggle = 0;
    s.hoverRow1 = 1;
  });
  const Lines expectedOff = {
      "T 255,255,255",    "C",                  "B 0,0",          "0,0 bg1-1.png 1",
      "0,0 bg1-2.png 0",  "T 0,0,0",            "909,17 bg2.png 1", "T 255,255,255",
      "907,15 ico.png 1", "17,640 - 1",         "923,315 ffcb.png 1",
      "1280,15 c15.png 1", "1280,15 c26.png 1",
  };
  EXPECT_EQ(off, expectedOff);

  const Lines on = Draw([](StateBlock& s) {
    s.screenMode = 1;
    s.modeOneToggle = 1;
    s.frameColour = 4;
    s.variant = 2;
  });
  // No reload happens in mode 1, so the picture-area slots are empty.
  const Lines expectedOn = {
      "T 255,255,255",      "C",                  "B 0,0",             "0,0 bg1-1.png 1",
      "0,0 bg1-2.png 0",    "T 0,0,0",            "909,17 bg2.png 1",  "T 255,255,255",
      "32,111 - 1",         "32,111 - 1",         "32,111 - 1",        "907,15 ico.png 1",
      "17,640 - 1",         "923,315 ffcc.png 1", "574,669 fc-4.png 1", "909,382 - 1",
      "672,669 rc-b.png 1", "1280,15 c15.png 1",  "1280,15 c26.png 1",
  };
  EXPECT_EQ(on, expectedOn);

  // A toggle that is neither 0 nor 1 draws the "on" button and swatch but not the rest.
  const Lines odd = Draw([](StateBlock& s) {
    s.screenMode = 1;
    s.modeOneToggle = 5;
    s.hoverRow1 = 1;
  });
  const Lines expectedOdd = {
      "T 255,255,255",    "C",                  "B 0,0",               "0,0 bg1-1.png 1",
      "0,0 bg1-2.png 0",  "T 0,0,0",            "909,17 bg2.png 1",    "T 255,255,255",
      "907,15 ico.png 1", "17,640 - 1",         "923,315 ffcd.png 1",  "574,669 fc-1.png 1",
      "1280,15 c15.png 1", "1280,15 c26.png 1",
  };
  EXPECT_EQ(odd, expectedOdd);
}

// Every expected frame here is the shared base lines, then a middle part for the mode, then the
// two panels at their default x 1280. Modes 5 and 6 share one middle part and mode 7 has its own.
TEST_F(ScreenTest, ModesFiveToSevenAndOutOfRangeModes) {
  const Lines base = {"T 255,255,255", "C", "B 0,0", "0,0 bg1-1.png 1",
                      "T 0,0,0", "909,17 bg2.png 1", "T 255,255,255"};
  const Lines panels = {"1280,15 c15.png 1", "1280,15 c26.png 1"};
  // Copies the base, then appends the middle part and the panel lines, in that order.
  auto with = [&](Lines middle) {
    Lines all = base;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), panels.begin(), panels.end());
    return all;
  };
  for (int32_t mode : {5, 6}) {
    EXPECT_EQ(Draw([mode](StateBlock& s) { s.screenMode = mode; }),
              with({"15,60 shadow1.png 1", "907,15 ico.png 1", "17,640 - 1"}))
        << "mode " << mode;
  }
  EXPECT_EQ(Draw([](StateBlock& s) { s.screenMode = 7; }),
            with({"38,73 - 1", "38,73 - 1", "907,15 ico.png 1", "17,640 - 1"}));
  // Outside 1..7 only the unconditional rows run, and no table is indexed by the mode.
  for (int32_t mode : {0, 8, -1, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(Draw([mode](StateBlock& s) { s.screenMode = mode; }),
              with({"907,15 ico.png 1", "17,640 - 1"}))
        << "mode " << mode;
  }
}

// Frame colour 27 and variant 16 are one past the last cells of the colour grid (26) and the
// variant grid (15). INT32_MIN is far below every cell. Each of the three swatch positions must
// still be drawn exactly once, with no image.
TEST_F(ScreenTest, SwatchWordsOutsideTheirTablesDrawNothingThere) {
  const Lines drawn = Draw([](StateBlock& s) {
    s.screenMode = 4;
    s.frameColour = 27;
    s.secondColour = INT32_MIN;
    s.variant = 16;
  });
  for (const char* at : {"461,669", "574,669", "672,669"}) {
    int found = 0;
    for (const std::string& line : drawn)
      if (line.rfind(at, 0) == 0) {
        ++found;
        EXPECT_EQ(line, std::string(at) + " - 1");
      }
    EXPECT_EQ(found, 1) << at;
  }
}

TEST_F(ScreenTest, TheIconHoverPictureShowsOnlyWithoutAPanel) {
  // 7 and -1 lie outside the panel states 0..6, so they check that only the NoPanel value itself
  // lets the stretched hover icon draw.
  for (int32_t state : {0, 1, 2, 3, 4, 5, 6, 7, -1}) {
    const Lines drawn = Draw([state](StateBlock& s) {
      s.hoverIcon = 1;
      s.panelState = state;
    });
    const bool stretched = std::any_of(drawn.begin(), drawn.end(),
                                       [](const std::string& l) { return l[0] == 'S'; });
    EXPECT_EQ(stretched, state == NoPanel) << "panel state " << state;
  }
}

// panelState 99 is outside the known states. The expected lines show both stored positions
// unchanged, the negative y included. The colour panel's c26 is the very last draw, after the
// variant panel's c15.
TEST_F(ScreenTest, PanelsAreDrawnLastAtTheirStoredPositionsColourPanelOnTop) {
  const Lines drawn = Draw([](StateBlock& s) {
    s.variantPanelX = 1000;
    s.variantPanelY = -40;
    s.colourPanelX = 869;
    s.colourPanelY = 15;
    s.panelState = 99;
  });
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ(drawn[drawn.size() - 2], "1000,-40 c15.png 1");
  EXPECT_EQ(drawn.back(), "869,15 c26.png 1");
}

// With bg2 and fc1a missing, only those two draws become "-", at indices 5 and 12 of the default
// frame. The next draw, fc-1, is unaffected, and the frame still has its 18 lines.
TEST_F(ScreenTest, AFailedLoadLeavesOnlyItsOwnPictureOut) {
  fake::config.missingFiles = {"cg\\parts\\bg2.png", "cg\\parts\\fc1a.png"};
  const Lines drawn = Draw([](StateBlock&) {});
  EXPECT_EQ(drawn[5], "909,17 - 1");
  EXPECT_EQ(drawn[12], "923,315 - 1");
  EXPECT_EQ(drawn[13], "461,669 fc-1.png 1");
  EXPECT_EQ(drawn.size(), 18u);
}
