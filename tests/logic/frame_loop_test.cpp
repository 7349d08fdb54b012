/*
 * Drives the per-frame loop through the fake platform's log of calls and its clock. The tests
 * cover the order of a frame's steps, where Escape or a failed key read ends the loop, the 16 ms
 * pacing on a millisecond count that wraps every 2^31, and the highlight pulse that
 * StepHighlightPulse advances once per frame. OpsFrom reduces a log to the loop's own steps so
 * that a whole frame can be checked against one list.
 */
#include "tests/support/program_fixture.h"

namespace {

// Starts at index first and drops drawing calls. Runs of the same op are collapsed into one entry,
// so two MillisecondCount calls in a row become one.
std::vector<std::string> OpsFrom(size_t first) {
  std::vector<std::string> ops;
  for (size_t i = first; i < fake::calls.size(); ++i) {
    const std::string& op = fake::calls[i].op;
    // Drawing is checked elsewhere; here only the loop's own steps matter.
    if (op == "DrawImage" || op == "DrawImageStretched" || op == "SetDrawTint" ||
        op == "SetBlendMode" || op == "ClearTarget")
      continue;
    // PumpMessages is kept every time it appears, so a frame's opening and closing pumps both show
    // in the expected list.
    if (ops.empty() || ops.back() != op || op == "PumpMessages") ops.push_back(op);
  }
  return ops;
}

}  // namespace

using FrameLoopTest = ProgramTest;

TEST_F(FrameLoopTest, AFrameRunsItsStepsInOrderAndIsShownAfterThePacing) {
  Start();
  const size_t first = fake::calls.size();
  fake::clock = 5000;
  Frames({At(10, 10)});
  const std::vector<std::string> expected = {
      "PumpMessages", "ReadAllKeys", "ReadMousePosition", "ReadMouseButtons",
      "FreeImage", "LoadImageFile",  // the first frame's reload
      "IsKeyDown", "MillisecondCount", "PresentFrame", "PumpMessages"};
  // Two readings of the clock around the (skipped) sleep collapse into one entry above.
  EXPECT_EQ(OpsFrom(first), expected);
  // Both clock readings are still there; OpsFrom only merged them.
  EXPECT_EQ(fake::CountOf("MillisecondCount"), 2);
  // The reload happens before the first draw.
  size_t lastLoad = 0, firstDraw = 0;
  // The log is not cleared here, so it begins with Start's calls, and 0 can stand for "no draw
  // found yet".
  for (size_t i = 0; i < fake::calls.size(); ++i) {
    if (fake::calls[i].op == "LoadImageFile") lastLoad = i;
    if (fake::calls[i].op == "DrawImage" && !firstDraw) firstDraw = i;
  }
  EXPECT_LT(lastLoad, firstDraw);
}

TEST_F(FrameLoopTest, EscapeOrAFailedKeyReadAtTheStartSkipsTheWholeFrame) {
  // The press at 930,320 lies inside row 1, which would open the colour panel in a frame that ran.
  fake::FrameInput escape = At(930, 320, kMouseLeft);
  escape.escapeAtStart = true;
  fake::FrameInput fails = At(930, 320, kMouseLeft);
  fails.keyReadFails = true;
  for (const fake::FrameInput& f : {escape, fails}) {
    ResetProgramState();
    fake::Reset();
    Start();
    Frames({f, fake::FrameInput{}});
    EXPECT_EQ(fake::CountOf("ReadMousePosition"), 0);
    EXPECT_EQ(fake::CountOf("DrawImage"), 0);
    EXPECT_EQ(fake::CountOf("PresentFrame"), 0);
    // A single PumpMessages across both inputs shows the second frame does not run either.
    EXPECT_EQ(fake::CountOf("PumpMessages"), 1);
    EXPECT_EQ(stateBlock.panelState, NoPanel) << "a press in that frame has no effect";
  }
}

TEST_F(FrameLoopTest, EscapeAfterDrawingEndsWithoutSleepingOrShowingTheFrame) {
  Start();
  fake::FrameInput f;
  f.escapeAtEnd = true;
  // Escape in the middle frame: only the first frame is presented, keys are read twice, and the
  // log ends on the IsKeyDown that saw Escape, so no third frame starts.
  Frames({fake::FrameInput{}, f, fake::FrameInput{}});
  EXPECT_EQ(fake::CountOf("PresentFrame"), 1);
  EXPECT_EQ(fake::CountOf("ReadAllKeys"), 2);
  EXPECT_EQ(fake::calls.back().op, "IsKeyDown");
}

// wait = lastFrameEnd + 16 - now, taken modulo the count's 31-bit period.
TEST_F(FrameLoopTest, PacingSleepsForWhatIsLeftOfSixteenMilliseconds) {
  struct Case {
    int32_t lastFrameEnd;
    int now;
    int sleep;  // 0: no sleep
  };
  // Worked cases: 1000+16-1005 gives 11. For 0x7FFFFFFA+16, the sum mod 2^31 is 10, and 10-2 gives
  // 8. For 10 and 0x7FFFFFFF, 26-0x7FFFFFFF mod 2^31 is 27, which is more than 16, and no sleep is
  // expected rather than a long one.
  const Case cases[] = {
      {0, 1000, 0},         // first frame at a count of 16 or more
      {0, 3, 13},           // first frame very early after boot
      {1000, 1000, 16},
      {1000, 1005, 11},
      {1000, 1015, 1},
      {1000, 1016, 0},
      {1000, 1100, 0},      // a late frame, or one after an inactive pause
      {0x7FFFFFFA, 2, 8},   // the count wrapped: 8 ms have passed
      {0x7FFFFFF0, 0, 0},   // wrapped exactly 16 ms later
      {10, 0x7FFFFFFF, 0},  // count went "backwards" a long way: never a long sleep
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lastFrameEnd << " -> " << c.now);
    ResetProgramState();
    fake::Reset();
    Start();
    lastFrameEnd = c.lastFrameEnd;
    fake::clock = c.now;
    Frames({fake::FrameInput{}});
    const std::vector<fake::Call> sleeps = fake::CallsOf({"Sleep"});
    if (c.sleep == 0) {
      EXPECT_TRUE(sleeps.empty());
    } else {
      ASSERT_EQ(sleeps.size(), 1u);
      EXPECT_EQ(sleeps[0].args[0], c.sleep);
    }
    // The clock is read after the sleep. For 0x7FFFFFFA to 2, lastFrameEnd becomes 2+8, which is
    // 10.
    EXPECT_EQ(lastFrameEnd, (c.now + c.sleep) & 0x7FFFFFFF) << "read after the sleep";
  }
}

TEST_F(FrameLoopTest, SteadyFramesLieSixteenMillisecondsApart) {
  Start();
  // Each presentation costs 3 ms on the fake clock, so every later frame sleeps the remaining
  // 16-3, which is 13 ms.
  fake::config.presentCostMs = 3;
  std::vector<fake::FrameInput> frames(5);
  Frames(frames);
  const std::vector<fake::Call> sleeps = fake::CallsOf({"Sleep"});
  ASSERT_EQ(sleeps.size(), 4u);  // the first frame doesn't sleep
  for (const fake::Call& s : sleeps) EXPECT_EQ(s.args[0], 13);
}

TEST_F(FrameLoopTest, ThePulseFromTheDefaults) {
  struct Expect {
    int frame;
    int red, green, blue;
  };
  // Red steps by 1, green by 2 and blue by 4. A channel that reaches or passes 255 is held at 255
  // and turns down; one that reaches or passes 0 is held at 0 and turns up. Blue goes 252 at frame
  // 63, 256 held at 255 at frame 64, then 251. At frame 128, 3-4 is held at 0, and blue rises to 4
  // next.
  const Expect checkpoints[] = {
      {1, 1, 2, 4},     {2, 2, 4, 8},     {3, 3, 6, 12},  {63, 63, 126, 252}, {64, 64, 128, 255},
      {65, 65, 130, 251}, {127, 127, 254, 3}, {128, 128, 255, 0}, {129, 129, 253, 4},
      {255, 255, 1, 3}, {256, 254, 0, 0}, {510, 0, 3, 7}, {511, 1, 1, 3},
  };
  Start();
  int frame = 0;
  for (const Expect& e : checkpoints) {
    while (frame < e.frame) {
      StepHighlightPulse();
      ++frame;
    }
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    EXPECT_EQ(stateBlock.pulseRed, e.red);
    EXPECT_EQ(stateBlock.pulseGreen, e.green);
    EXPECT_EQ(stateBlock.pulseBlue, e.blue);
  }
}

TEST_F(FrameLoopTest, TheTintDrawnInAFrameHasThatFramesStep) {
  Start();
  Frames({fake::FrameInput{}, fake::FrameInput{}, fake::FrameInput{}});
  std::vector<std::vector<int>> tints;
  for (const fake::Call& c : fake::CallsOf({"SetDrawTint"}))
    if (c.args != std::vector<int>({255, 255, 255})) tints.push_back(c.args);
  // The tint in frame n equals the pulse after n steps, so the step runs before that frame draws.
  EXPECT_EQ(tints, (std::vector<std::vector<int>>{{1, 2, 4}, {2, 4, 8}, {3, 6, 12}}));
}

// Stored values outside 0..255, odd directions, and the ends of the 32-bit range.
TEST_F(FrameLoopTest, ThePulseBringsStoredValuesBackIntoRange) {
  struct Case {
    int32_t value, falling;
    int frames;
    int32_t value_after, falling_after;
  };
  // Rising from 300 is held at 255 and turns down. Falling by 2 from 300 reaches 0 after 150
  // frames and turns up. Rising from -7 is not clamped until it ends a step past 255: 131 steps
  // reach 255 exactly. Any nonzero falling value acts as falling and is kept until the bottom
  // resets it to 0. The 32-bit ends clamp or step without wrapping.
  const Case green[] = {
      {300, 0, 1, 255, 1},
      {300, 1, 1, 298, 1},
      {300, 1, 149, 2, 1},
      {300, 1, 150, 0, 0},
      {-7, 1, 1, 0, 0},
      {-7, 0, 1, -5, 0},
      {-7, 0, 4, 1, 0},
      {-7, 0, 131, 255, 1},
      {100, 5, 1, 98, 5},
      {100, 5, 50, 0, 0},
      {INT32_MAX, 0, 1, 255, 1},
      {INT32_MAX, 1, 1, INT32_MAX - 2, 1},
      {INT32_MIN, 1, 1, 0, 0},
      {INT32_MIN, 0, 1, INT32_MIN + 2, 0},
      {INT32_MIN + 1, 7, 1, 0, 0},
  };
  for (const Case& c : green) {
    SCOPED_TRACE(testing::Message() << c.value << "/" << c.falling << " x" << c.frames);
    stateBlock.pulseGreen = c.value;
    stateBlock.pulseGreenFalling = c.falling;
    for (int i = 0; i < c.frames; ++i) StepHighlightPulse();
    EXPECT_EQ(stateBlock.pulseGreen, c.value_after);
    EXPECT_EQ(stateBlock.pulseGreenFalling, c.falling_after);
  }
  // The channels don't affect one another, and blue steps by 4.
  stateBlock.pulseRed = INT32_MAX;
  stateBlock.pulseRedFalling = 0;
  stateBlock.pulseBlue = 5;
  stateBlock.pulseBlueFalling = 5;
  StepHighlightPulse();
  EXPECT_EQ(stateBlock.pulseRed, 255);
  EXPECT_EQ(stateBlock.pulseBlue, 1);
  StepHighlightPulse();
  EXPECT_EQ(stateBlock.pulseBlue, 0);
  EXPECT_EQ(stateBlock.pulseBlueFalling, 0);
}
