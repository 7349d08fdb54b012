/*
 * Runs the whole program through WinMain against a scripted fake platform that records every call
 * as an op name with its text and integer arguments. Each test sets up frames or a start result,
 * runs WinMain, then checks the recorded call order and the state file SAVEDATA.DAT, which holds a
 * 128-byte record. A failed start must return -1 and leave the file alone. Every normal end of the
 * loop must write the full record before EndPlatform.
 */
#include <sys/stat.h>

#include "tests/support/program_fixture.h"

namespace {

// Keeps only the op name of each recorded call, in call order, so a prefix or the last call can be
// compared with a plain list of names.
std::vector<std::string> Ops() {
  std::vector<std::string> ops;
  for (const fake::Call& c : fake::calls) ops.push_back(c.op);
  return ops;
}

}  // namespace

using LifecycleTest = ProgramTest;

TEST_F(LifecycleTest, StartsThePlatformWithTheWindowSettingsThenLoadsAndRuns) {
  // One idle frame is scripted, so the loop presents once and then ends.
  fake::Script({fake::FrameInput{}});
  EXPECT_EQ(WinMain(), 0);

  const std::vector<std::string> ops = Ops();
  const std::vector<std::string> setup = {"SetWindowTitle", "SetLogFileEnabled", "SetScreenMode",
                                          "ChangeWindowMode", "StartPlatform", "ClearTarget",
                                          "SelectDrawTarget", "LoadSoundFile"};
  ASSERT_GE(ops.size(), setup.size());
  // Only the first eight ops must match exactly; later calls are free except the last one.
  EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + setup.size()), setup);
  EXPECT_EQ(fake::calls[0].text, "ＫＯＲＶＥＮ　ＶＥＬＵＮＡ　Tintora Ver1.3 by Morvath");
  // Indexing fake::calls directly relies on the order checked above: 1 is the log flag, 2 the
  // screen mode as width, height, depth and rate, 3 the window mode, 6 the draw target.
  EXPECT_EQ(fake::calls[1].args, std::vector<int>({0}));
  EXPECT_EQ(fake::calls[2].args, std::vector<int>({1280, 720, 32, 60}));
  EXPECT_EQ(fake::calls[3].args, std::vector<int>({1}));
  EXPECT_EQ(fake::calls[6].args, std::vector<int>({kBackScreen}));
  EXPECT_EQ(ops.back(), "EndPlatform");
  EXPECT_EQ(fake::CountOf("PresentFrame"), 1);
  EXPECT_EQ(ReadFile("SAVEDATA.DAT").size(), 128u);
}

TEST_F(LifecycleTest, AFailedStartReadsAndWritesNothingAndReturnsMinusOne) {
  // Both -1 and -100 count as failures, so any negative start result is covered, not just -1.
  for (int result : {-1, -100}) {
    fake::config.startResult = result;
    fake::Reset();
    StateBlock stored = Defaults();
    // A non-default colour lets the check below tell whether the file was read, since stateBlock
    // keeps 0 if it was not.
    stored.frameColour = 9;
    WriteStateFileBytes(stored);
    // The file is left writable, so any write would go through and show up in the byte comparison.
    chmod("SAVEDATA.DAT", 0644);
    EXPECT_EQ(WinMain(), -1);
    // Nothing is called after a failed StartPlatform, not even EndPlatform.
    EXPECT_EQ(Ops().back(), "StartPlatform");
    EXPECT_EQ(ReadFile("SAVEDATA.DAT"), Encode(stored));
    EXPECT_EQ(stateBlock.frameColour, 0) << "the state file must not even be read";
  }
  // A positive result is a successful start.
  fake::config.startResult = 1;
  fake::Reset();
  EXPECT_EQ(WinMain(), 0);
}

TEST_F(LifecycleTest, NoStateFileIsCreatedWhenTheStartFails) {
  fake::config.startResult = -1;
  fake::Reset();
  EXPECT_EQ(WinMain(), -1);
  struct stat st;
  // stat failing means no file exists at all.
  EXPECT_NE(stat("SAVEDATA.DAT", &st), 0);
}

// Every way the loop can end is a normal end: the state is saved before the platform ends.
TEST_F(LifecycleTest, EveryWayOutSavesTheRecordBeforeEndingThePlatform) {
  struct Case {
    const char* name;
    std::vector<fake::FrameInput> frames;
    int presented;
  };
  fake::FrameInput escapeAtStart;
  escapeAtStart.escapeAtStart = true;
  fake::FrameInput escapeAtEnd;
  escapeAtEnd.escapeAtEnd = true;
  fake::FrameInput keysFail;
  keysFail.keyReadFails = true;
  const fake::FrameInput idle;
  // Escape or a failed key read in the second frame ends the run there, so only the first frame is
  // presented and the third is never reached.
  const Case cases[] = {
      {"window closing before the first frame", {}, 0},
      {"window closing after two frames", {idle, idle}, 2},
      {"escape at the start of a frame", {idle, escapeAtStart, idle}, 1},
      {"escape after drawing", {idle, escapeAtEnd, idle}, 1},
      {"keyboard read fails", {idle, keysFail, idle}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProgramState();
    fake::Reset();
    // Removing the file for each case means the record checked comes only from this run.
    unlink("SAVEDATA.DAT");
    fake::Script(c.frames);
    EXPECT_EQ(WinMain(), 0);
    EXPECT_EQ(fake::CountOf("PresentFrame"), c.presented);
    // The platform ends once, with the whole record already on disk.
    const std::vector<fake::Call> ends = fake::CallsOf({"EndPlatform"});
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].args, std::vector<int>({128})) << "state file size when the platform ended";
    const std::vector<unsigned char> saved = ReadFile("SAVEDATA.DAT");
    ASSERT_EQ(saved.size(), 128u);
    // Every case saves screenMode 2, whatever way the loop ended.
    EXPECT_EQ(Decode(saved).screenMode, 2);
    // reloadPending is 1 only when the run ended before its first frame.
    EXPECT_EQ(Decode(saved).reloadPending, c.frames.empty() ? 1 : 0);
  }
}

// Start takes the stored record but sets reloadPending to 1; frameColour 4 shows that the rest
// still comes from the file.
TEST_F(LifecycleTest, InitializeRaisesTheReloadFlagWhateverTheFileHeld) {
  StateBlock stored = Defaults();
  stored.reloadPending = 0;
  stored.frameColour = 4;
  WriteStateFileBytes(stored);
  Start();
  EXPECT_EQ(stateBlock.reloadPending, 1);
  EXPECT_EQ(stateBlock.frameColour, 4);
}
