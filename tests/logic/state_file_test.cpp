/*
 * Tests the 128-byte state file: its layout as thirty-two little-endian 32-bit words, the
 * defaults, reading files of any length over those defaults, and the repair of an out-of-range
 * panel state. It also tests saving through WinMain and WriteStateFile with a read-only file, a
 * read-only folder, a folder in the file's place, and a symlink. Every test uses the name
 * SAVEDATA.DAT in the current directory. Encode and Decode convert between a StateBlock and its
 * bytes, and WriteStateFileBytes writes a block as the file.
 */
#include <sys/stat.h>

#include "tests/support/program_fixture.h"

namespace {

// A block in which every word differs from its default and from every other word; the panel
// state within its range, which is all the reading takes there.
StateBlock Distinct() {
  // Word i gets 0x01020300 + 7·i − 100000, so word 0 is 0x01007C60 and each next word is 7 higher.
  // panelState is then set to a valid state, because out-of-range values are rewritten when read.
  StateBlock b{};
  for (int i = 0; i < kStateWordCount; ++i) StateWord(b, i) = 0x01020300 + i * 7 - 100000;
  b.panelState = VariantPanelOpen;
  return b;
}

}  // namespace

using StateFileTest = ProgramTest;

// Word i occupies bytes 4i..4i+3, least significant byte first. hoverRow1 is word 0 (bytes 44 33
// 22 11). screenMode is word 5 at bytes 20..23. frameColour is word 6, where -2 is FE FF FF FF.
// modeOneToggle is word 31, the last four bytes.
TEST_F(StateFileTest, TheRecordIsThirtyTwoLittleEndianWordsInTableOrder) {
  StateBlock b{};
  b.hoverRow1 = 0x11223344;
  b.screenMode = 2;
  b.frameColour = -2;
  b.modeOneToggle = 0x7FFFFFFF;
  const std::vector<unsigned char> bytes = Encode(b);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4),
            std::vector<unsigned char>({0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 20, bytes.begin() + 28),
            std::vector<unsigned char>({2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 124, bytes.end()),
            std::vector<unsigned char>({0xFF, 0xFF, 0xFF, 0x7F}));
  // Names sit at their byte offsets.
  EXPECT_EQ(&StateWord(b, 15), &b.panelState);
  EXPECT_EQ(&StateWord(b, 17), &b.reloadPending);
  EXPECT_EQ(&StateWord(b, 25), &b.hoverIcon);
  EXPECT_EQ(&StateWord(b, 31), &b.modeOneToggle);
}

TEST_F(StateFileTest, DefaultsWriteTheirWordsAndLeaveTheOthers) {
  // Every word starts at 77, so any word ResetStateBlock does not write still reads 77 afterwards.
  // The eight words checked last, reloadPending and hoverIcon among them, must keep that 77.
  for (int i = 0; i < kStateWordCount; ++i) StateWord(stateBlock, i) = 77;
  ResetStateBlock();
  const StateBlock& s = stateBlock;
  EXPECT_EQ(s.screenMode, 2);
  EXPECT_EQ(s.frameColour, 1);
  EXPECT_EQ(s.secondColour, 1);
  EXPECT_EQ(s.variant, 1);
  EXPECT_EQ(s.secondVariant, 1);
  EXPECT_EQ(s.thirdVariant, 1);
  EXPECT_EQ(s.variantPanelX, 1280);
  EXPECT_EQ(s.variantPanelY, 15);
  EXPECT_EQ(s.colourPanelX, 1280);
  EXPECT_EQ(s.colourPanelY, 15);
  EXPECT_EQ(s.panelState, NoPanel);
  EXPECT_EQ(s.choiceTarget, 0);
  EXPECT_EQ(s.pulseRed + s.pulseGreen + s.pulseBlue, 0);
  EXPECT_EQ(s.pulseRedFalling + s.pulseGreenFalling + s.pulseBlueFalling, 0);
  EXPECT_EQ(s.hoverRow1 + s.hoverRow2 + s.hoverRow3 + s.hoverRow4 + s.hoverRow5, 0);
  EXPECT_EQ(s.modeOneToggle, 0);
  for (int32_t kept : {s.reloadPending, s.hoverIcon, s.reserved24, s.reserved26, s.reserved27,
                       s.reserved28, s.reserved29, s.reserved30})
    EXPECT_EQ(kept, 77);
}

// The file is laid over the defaults as far as it reaches, byte by byte.
TEST_F(StateFileTest, ReadingLaysTheFileOverTheDefaults) {
  // The 200-byte file is padded with 0xAB beyond the 128 encoded bytes, so any byte read past 128
  // would show in the result.
  const std::vector<unsigned char> full = Encode(Distinct());
  std::vector<unsigned char> longer = full;
  longer.resize(200, 0xAB);
  struct Case {
    const char* name;
    std::vector<unsigned char> file;  // empty name: no file at all
    bool present;
  };
  const Case cases[] = {
      {"no file", {}, false},
      {"empty", {}, true},
      {"10 bytes", std::vector<unsigned char>(full.begin(), full.begin() + 10), true},
      {"127 bytes", std::vector<unsigned char>(full.begin(), full.begin() + 127), true},
      {"128 bytes", full, true},
      {"200 bytes", longer, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProgramState();
    // Removes a file left by the previous case, so "no file" really has none. Its failure when
    // nothing is there is ignored.
    unlink("SAVEDATA.DAT");
    if (c.present) WriteFile("SAVEDATA.DAT", c.file);
    ResetStateBlock();
    ReadStateFile();
    std::vector<unsigned char> expected = Encode(Defaults());
    // The expected block is the defaults with the first min(size, 128) bytes taken from the file.
    // A 10-byte file therefore sets words 0 and 1 and the low half of word 2. A 127-byte file
    // leaves only the top byte of word 31 at its default.
    const size_t covered = std::min<size_t>(c.file.size(), 128);
    for (size_t i = 0; i < covered; ++i) expected[i] = full[i];
    EXPECT_EQ(Encode(stateBlock), expected);
  }
}

// No panel code acts on a panelState outside 0..6, so such a word would leave the window deaf
// to every press and be saved again: it is read as no panel. Every other word is as stored.
TEST_F(StateFileTest, APanelStateOutsideItsRangeIsReadAsNoPanel) {
  // Each stored panel state is tested in a block whose other words all differ. The loop over every
  // other word then catches any word the repair wrongly touches.
  struct Case {
    int32_t stored, read;
  };
  const Case cases[] = {
      {7, NoPanel},        {-1, NoPanel},       {256, NoPanel},
      {INT32_MIN, NoPanel}, {INT32_MAX, NoPanel}, {NoPanel, NoPanel},
      {ColourPanelOpening, ColourPanelOpening}, {VariantPanelClosing, VariantPanelClosing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("panelState " + std::to_string(c.stored));
    ResetProgramState();
    StateBlock stored = Distinct();
    stored.panelState = c.stored;
    WriteStateFileBytes(stored);
    ResetStateBlock();
    ReadStateFile();
    EXPECT_EQ(stateBlock.panelState, c.read);
    for (int i = 0; i < kStateWordCount; ++i) {
      if (&StateWord(stateBlock, i) == &stateBlock.panelState) continue;
      EXPECT_EQ(StateWord(stateBlock, i), StateWord(stored, i)) << "word " << i;
    }
  }
  // A file that ends inside the word: the bytes it has, over the default, are judged the same.
  ResetProgramState();
  // 62 bytes end two bytes into word 15 (bytes 60..63). Byte 60 becomes 9, and bytes 61..63 come
  // from the defaults. The test expects the word built from these bytes to read as NoPanel.
  std::vector<unsigned char> shortFile = Encode(Defaults());
  shortFile.resize(62);
  shortFile[60] = 9;
  WriteFile("SAVEDATA.DAT", shortFile);
  ResetStateBlock();
  ReadStateFile();
  EXPECT_EQ(stateBlock.panelState, NoPanel);
}

// Each damaged value is repaired on read, so a hover frame and then a press on the frame-colour
// button at 1100,346 must still act. The expected result is one click, hoverRow1 set, the colour
// panel opening for the frame colour, and all of these found in the file once WinMain returns.
TEST_F(StateFileTest, ARunFromADamagedPanelStateHoversTakesPressesAndSavesASaneWord) {
  for (int32_t damaged : {7, -1, INT32_MAX}) {
    SCOPED_TRACE("panelState " + std::to_string(damaged));
    ResetProgramState();
    fake::Reset();
    StateBlock stored = Defaults();
    stored.panelState = damaged;
    WriteStateFileBytes(stored);
    // Hover over the frame-colour button, then press it.
    fake::Script({At(1100, 346), At(1100, 346, kMouseLeft)});
    ASSERT_EQ(WinMain(), 0);
    EXPECT_EQ(Clicks(), 1);
    const StateBlock saved = Decode(ReadFile("SAVEDATA.DAT"));
    EXPECT_EQ(saved.hoverRow1, 1);
    EXPECT_EQ(saved.panelState, ColourPanelOpening);
    EXPECT_EQ(saved.choiceTarget, TargetFrameColour);
  }
}

// Ten bytes cover words 0 and 1 fully and only bytes 0..1 of word 2. 34 12 gives 0x1234 under the
// preset 0x7F00 high half, which yields 0x7F001234. ResetStateBlock is not called here, so the
// preset survives until the read.
TEST_F(StateFileTest, TenByteFileSetsTheLowBytesOfWordTwoOnly) {
  WriteFile("SAVEDATA.DAT", {1, 0, 0, 0, 1, 0, 0, 0, 0x34, 0x12});
  StateWord(stateBlock, 2) = 0x7F000000;  // high bytes keep what was there
  ReadStateFile();
  EXPECT_EQ(stateBlock.hoverRow1, 1);
  EXPECT_EQ(stateBlock.hoverRow2, 1);
  EXPECT_EQ(stateBlock.hoverRow3, 0x7F001234);
}

TEST_F(StateFileTest, AFolderNamedLikeTheFileLeavesTheDefaultsAndSurvivesTheSave) {
  // A directory where the file should be can be neither read as state nor replaced by the save.
  // The run must still return 0, and the directory must still be there afterwards.
  ASSERT_EQ(mkdir("SAVEDATA.DAT", 0755), 0);
  fake::Script({fake::FrameInput{}});
  EXPECT_EQ(WinMain(), 0);
  struct stat st;
  ASSERT_EQ(stat("SAVEDATA.DAT", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// The 0xEE padding past byte 128 must be gone after the save: the saved file is exactly the 128
// bytes of the block. Every word the two frames do not change, reserved words and reloadPending 0
// included, must come back as stored.
TEST_F(StateFileTest, ARunKeepsEveryWordItDoesNotChangeAndShrinksLongFiles) {
  StateBlock stored = Defaults();
  stored.frameColour = 17;
  stored.secondColour = 3;
  stored.variant = 12;
  stored.secondVariant = 7;
  stored.thirdVariant = 9;
  stored.choiceTarget = TargetVariant;
  stored.reserved24 = -5;
  stored.reserved26 = 123456;
  stored.reserved30 = INT32_MIN;
  stored.reloadPending = 0;
  std::vector<unsigned char> file = Encode(stored);
  file.resize(200, 0xEE);
  WriteFile("SAVEDATA.DAT", file);

  fake::Script({fake::FrameInput{}, fake::FrameInput{}});
  ASSERT_EQ(WinMain(), 0);
  const std::vector<unsigned char> saved = ReadFile("SAVEDATA.DAT");
  ASSERT_EQ(saved.size(), 128u);
  StateBlock expected = stored;
  expected.pulseRed = 2;  // two frames of the pulse
  expected.pulseGreen = 4;
  expected.pulseBlue = 8;
  EXPECT_EQ(saved, Encode(expected));
}

// Start still reads the read-only file, so frameColour 8 comes from it. The save must then leave
// its bytes unchanged, so frameColour 20 is not written.
TEST_F(StateFileTest, AWriteProtectedFileIsLeftAsItWas) {
  StateBlock stored = Defaults();
  stored.frameColour = 8;
  WriteStateFileBytes(stored);
  ASSERT_EQ(chmod("SAVEDATA.DAT", 0444), 0);
  Start();
  EXPECT_EQ(stateBlock.frameColour, 8) << "a read-only file is still read";
  stateBlock.frameColour = 20;
  WriteStateFile();
  EXPECT_EQ(ReadFile("SAVEDATA.DAT"), Encode(stored));
}

// A folder that takes no new files: its writable state file is rewritten where it stands, a
// write-protected one is left alone, and nothing else appears in the folder.
TEST_F(StateFileTest, AWriteProtectedFolderOnlyRewritesAWritableFile) {
  // Each case makes its own folder "ro" and makes it read-only (0555) only after the file exists.
  // Write permission is restored before the folder is removed. Keeping the same inode shows a
  // writable file is rewritten in place, since a replacement would need a new entry in the folder.
  struct Case {
    const char* name;
    mode_t fileMode;
    bool saved;
  };
  const Case cases[] = {{"writable file", 0644, true}, {"write-protected file", 0444, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(mkdir("ro", 0755), 0);
    ASSERT_EQ(chdir("ro"), 0);
    StateBlock stored = Defaults();
    WriteStateFileBytes(stored);
    ASSERT_EQ(chmod("SAVEDATA.DAT", c.fileMode), 0);
    struct stat before;
    ASSERT_EQ(stat("SAVEDATA.DAT", &before), 0);
    ASSERT_EQ(chmod(".", 0555), 0);
    stateBlock = stored;
    stateBlock.frameColour = 20;
    WriteStateFile();
    EXPECT_EQ(ReadFile("SAVEDATA.DAT"), Encode(c.saved ? stateBlock : stored));
    struct stat after;
    ASSERT_EQ(stat("SAVEDATA.DAT", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not rewritten";
    // ls -A counting a single entry means no temporary or other file was left beside SAVEDATA.DAT.
    EXPECT_EQ(system("test $(ls -A | wc -l) -eq 1"), 0) << "something else was left in the folder";
    // Write permission goes back first, because rm -rf cannot delete entries of a folder without
    // it.
    chmod(".", 0755);
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(system("rm -rf ro"), 0);
  }
}

// The old content is 128 bytes of 0x55 with mode 0640. After the save, bytes 24..27 hold word 6,
// frameColour 5, and the size is still 128. The mode stays 0640, and no extra file is left in the
// folder.
TEST_F(StateFileTest, ASaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  WriteFile("SAVEDATA.DAT", std::vector<unsigned char>(128, 0x55));
  ASSERT_EQ(chmod("SAVEDATA.DAT", 0640), 0);
  ResetStateBlock();
  stateBlock.frameColour = 5;
  WriteStateFile();
  const std::vector<unsigned char> saved = ReadFile("SAVEDATA.DAT");
  ASSERT_EQ(saved.size(), 128u);
  EXPECT_EQ(std::vector<unsigned char>(saved.begin() + 24, saved.begin() + 28),
            std::vector<unsigned char>({5, 0, 0, 0}));
  struct stat st;
  ASSERT_EQ(stat("SAVEDATA.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";
  EXPECT_EQ(system("test $(ls -A | wc -l) -eq 1"), 0);
}

// After the save, lstat must still see a link, and the target real/state.bin must hold variant 11.
// So the save writes through the link rather than putting a plain file in its place.
TEST_F(StateFileTest, ASymlinkedFileIsWrittenThroughToItsTarget) {
  ASSERT_EQ(mkdir("real", 0755), 0);
  WriteFile("real/state.bin", std::vector<unsigned char>(128, 0));
  ASSERT_EQ(symlink("real/state.bin", "SAVEDATA.DAT"), 0);
  ResetStateBlock();
  stateBlock.variant = 11;
  WriteStateFile();
  struct stat st;
  ASSERT_EQ(lstat("SAVEDATA.DAT", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Decode(ReadFile("real/state.bin")).variant, 11);
}
