/*
 * Checks how the program loads its pictures and its sound through the fake platform layer: the
 * fixed catalogue that Start loads, which slots stay empty or read -1 when a file is missing, and
 * how ReloadSelectedImages frees and then loads the frame and variant images by screen mode,
 * colour and variant. Tests read the fake's log of calls. Clearing fake::calls after set-up leaves
 * only the calls under test, so the order of frees and loads can be compared directly.
 */
#include "tests/support/program_fixture.h"

namespace {

// Collects the path text of every image and sound load, in the order CallsOf gives them, so that a
// whole load sequence can be compared as one list.
std::vector<std::string> LoadedPaths() {
  std::vector<std::string> paths;
  for (const fake::Call& c : fake::CallsOf({"LoadImageFile", "LoadSoundFile"})) paths.push_back(c.text);
  return paths;
}

// Builds a numbered path, e.g. Num("cg\\parts\\fc-", 10, ".png") gives "cg\\parts\\fc-10.png".
std::string Num(const char* prefix, int n, const char* suffix) {
  return prefix + std::to_string(n) + suffix;
}

}  // namespace

using AssetsTest = ProgramTest;

TEST_F(AssetsTest, FixedAssetsLoadOnceInCatalogueOrder) {
  std::vector<std::string> expected = {
      "cg\\parts\\click.wav",  "cg\\parts\\bg1-1.png", "cg\\parts\\bg2.png",
      "cg\\parts\\ico.png",    "cg\\parts\\c15.png",   "cg\\parts\\c26.png",
      "cg\\parts\\basic.png",  "cg\\parts\\fc1a.png",  "cg\\parts\\fc1b.png",
      "cg\\parts\\fc2a.png",   "cg\\parts\\fc2b.png",  "cg\\parts\\rc1a.png",
      "cg\\parts\\rc1b.png",   "cg\\parts\\shadow1.png", "cg\\parts\\bg1-2.png",
      "cg\\parts\\ffca.png",   "cg\\parts\\ffcb.png",  "cg\\parts\\ffcc.png",
      "cg\\parts\\ffcd.png",   "cg\\parts\\ico-basic.png"};
  // 20 named files, 26 colour swatches and 15 variant swatches ('a' to 'o') make the 61 loads that
  // the missing-file test counts.
  for (int n = 1; n <= 26; ++n) expected.push_back(Num("cg\\parts\\fc-", n, ".png"));
  for (char c = 'a'; c <= 'o'; ++c) expected.push_back(std::string("cg\\parts\\rc-") + c + ".png");
  Start();
  EXPECT_EQ(LoadedPaths(), expected);
  // The sound load is expected with the arguments 3 and -1, followed by the handle that ends up in
  // clickSound.
  EXPECT_EQ(fake::CallsOf({"LoadSoundFile"})[0].args, std::vector<int>({3, -1, clickSound}));
  for (const fake::Call& c : fake::CallsOf({"LoadImageFile"})) EXPECT_EQ(c.args[0], 0);
  // Tables land in their entries; the unnamed slots stay empty.
  EXPECT_EQ(fake::PathOf(modeTabs[2]), "cg\\parts\\basic.png");
  // A swatch's index matches its file: fc-10 lands in colourSwatches[10], and 'o', the 15th
  // letter, puts rc-o in variantSwatches[15]. Index 0 of each table is never filled.
  EXPECT_EQ(fake::PathOf(colourSwatches[10]), "cg\\parts\\fc-10.png");
  EXPECT_EQ(fake::PathOf(variantSwatches[15]), "cg\\parts\\rc-o.png");
  for (int m : {0, 1, 3, 4, 5, 6, 7}) EXPECT_EQ(modeTabs[m], 0);
  EXPECT_EQ(colourSwatches[0], 0);
  EXPECT_EQ(variantSwatches[0], 0);
  // Start alone is expected to leave these selection-dependent slots unloaded; the frame and
  // variant images come from a reload, as the tests below show.
  EXPECT_EQ(frameImage + secondFrameImage + variantImage, 0);
  EXPECT_EQ(modeOneFrameOverlay + modeOneButtonOverlay, 0);

  // Nothing fixed is loaded again or freed while the program runs.
  fake::calls.clear();
  std::vector<fake::FrameInput> frames(30);
  Frames(frames);
  for (const fake::Call& c : fake::CallsOf({"LoadImageFile", "FreeImage"}))
    EXPECT_TRUE(c.text.find("cg\\parts\\") == std::string::npos) << c.op << " " << c.text;
}

TEST_F(AssetsTest, AMissingFileLeavesOnlyItsOwnSlotEmpty) {
  // The list is set before fake::Reset and Start. Each missing file's slot reads -1 while its
  // neighbours still load, and all 61 loads are still attempted.
  fake::config.missingFiles = {"cg\\parts\\bg2.png", "cg\\parts\\click.wav", "cg\\parts\\fc-3.png"};
  fake::Reset();
  Start();
  EXPECT_EQ(highlightImage, -1);
  EXPECT_EQ(clickSound, -1);
  EXPECT_EQ(colourSwatches[3], -1);
  EXPECT_EQ(fake::PathOf(iconImage), "cg\\parts\\ico.png");
  EXPECT_EQ(fake::PathOf(colourSwatches[4]), "cg\\parts\\fc-4.png");
  EXPECT_EQ(LoadedPaths().size(), 61u);
}

// What a reload frees and loads, by screen mode and choice ("": no image in that slot).
TEST_F(AssetsTest, AReloadFreesThenLoadsWhatTheScreenModeShows) {
  // frame and variantFile are the paths expected to load; an empty string means nothing loads for
  // that slot.
  struct Case {
    int32_t mode, colour, variant;
    const char* frame;
    const char* variantFile;
  };
  // Mode 2 loads both images, modes 3 and 4 load only the frame, and any other mode loads neither.
  // A colour outside 1..26 (0, 27, INT32_MIN) loads no frame, and a variant outside 1..15 (0, 16)
  // loads no variant.
  const Case cases[] = {
      {2, 1, 1, "cg\\d_f\\f-1.png", "cg\\d_basic\\r1-1.png"},
      {2, 5, 3, "cg\\d_f\\f-5.png", "cg\\d_basic\\r1-3.png"},
      {2, 10, 9, "cg\\d_f\\f-10.png", "cg\\d_basic\\r1-9.png"},
      {2, 26, 15, "cg\\d_f\\f-26.png", "cg\\d_basic\\r1-15.png"},
      {3, 7, 4, "cg\\d_f\\f-7.png", ""},
      {4, 2, 2, "cg\\d_f\\f-2.png", ""},
      {1, 3, 3, "", ""},
      {5, 3, 3, "", ""},
      {6, 3, 3, "", ""},
      {7, 3, 3, "", ""},
      {0, 3, 3, "", ""},
      {-2, 3, 3, "", ""},
      {2, 0, 1, "", "cg\\d_basic\\r1-1.png"},
      {2, 27, 1, "", "cg\\d_basic\\r1-1.png"},
      {2, INT32_MIN, 1, "", "cg\\d_basic\\r1-1.png"},
      {2, 4, 16, "cg\\d_f\\f-4.png", ""},
      {2, 4, 0, "cg\\d_f\\f-4.png", ""},
      {3, 27, 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " colour " << c.colour << " variant "
                                    << c.variant);
    ResetProgramState();
    fake::Reset();
    // Start from images held from an earlier reload in mode 2.
    stateBlock.screenMode = 2;
    stateBlock.frameColour = 1;
    stateBlock.variant = 1;
    stateBlock.reloadPending = 1;
    ReloadSelectedImages();
    const int oldFrame = frameImage, oldVariant = variantImage;
    fake::calls.clear();

    stateBlock.screenMode = c.mode;
    stateBlock.frameColour = c.colour;
    stateBlock.variant = c.variant;
    stateBlock.reloadPending = 1;
    ReloadSelectedImages();

    // Three frees are expected in every case, whatever is loaded afterwards. Only the first and
    // the third are checked against the held handles.
    const std::vector<fake::Call> frees = fake::CallsOf({"FreeImage"});
    ASSERT_EQ(frees.size(), 3u);
    EXPECT_EQ(frees[0].args[0], oldFrame);
    EXPECT_EQ(frees[2].args[0], oldVariant);
    EXPECT_EQ(fake::calls[0].op, "FreeImage") << "frees come before loads";
    EXPECT_EQ(fake::calls[2].op, "FreeImage");
    std::vector<std::string> loads;
    // The frame path comes before the variant path, and empty entries are skipped.
    for (const char* path : {c.frame, c.variantFile})
      if (*path) loads.push_back(path);
    EXPECT_EQ(LoadedPaths(), loads);
    EXPECT_FALSE(fake::IsLive(oldFrame));
    EXPECT_FALSE(fake::IsLive(oldVariant));
    EXPECT_EQ(stateBlock.reloadPending, 0);
    // Exactly the images loaded now are held, each in its own slot.
    EXPECT_EQ(fake::IsLive(frameImage) ? fake::PathOf(frameImage) : "", c.frame);
    EXPECT_EQ(fake::IsLive(variantImage) ? fake::PathOf(variantImage) : "", c.variantFile);
  }
}

TEST_F(AssetsTest, WithoutTheFlagAReloadOnlyLowersIt) {
  // Every value other than 1, including 2, -1 and INT32_MAX, is treated as no reload: no call at
  // all, and the flag is set back to 0.
  for (int32_t flag : {0, 2, -1, INT32_MAX}) {
    fake::Reset();
    stateBlock.screenMode = 2;
    stateBlock.reloadPending = flag;
    ReloadSelectedImages();
    EXPECT_TRUE(fake::calls.empty());
    EXPECT_EQ(stateBlock.reloadPending, 0);
  }
}

// The stored choice (colour 10, variant 6) is loaded in the first frame even though the stored
// flag says no reload.
TEST_F(AssetsTest, TheFirstFrameLoadsTheStoredChoiceEvenIfTheFileSaidNoReload) {
  StateBlock stored = Defaults();
  stored.frameColour = 10;
  stored.variant = 6;
  stored.reloadPending = 0;
  WriteStateFileBytes(stored);
  Start();
  fake::calls.clear();
  Frames({fake::FrameInput{}});
  EXPECT_EQ(LoadedPaths(), std::vector<std::string>({"cg\\d_f\\f-10.png", "cg\\d_basic\\r1-6.png"}));
}

// After f-7 fails, frameImage is -1 while the variant still loads. The next reload, with colour 8,
// then loads f-8 normally.
TEST_F(AssetsTest, AMissingFrameImageIsTriedAgainAtTheNextReload) {
  fake::config.missingFiles = {"cg\\d_f\\f-7.png"};
  fake::Reset();
  stateBlock.screenMode = 2;
  stateBlock.variant = 1;
  stateBlock.frameColour = 7;
  stateBlock.reloadPending = 1;
  ReloadSelectedImages();
  EXPECT_EQ(frameImage, -1);
  EXPECT_TRUE(fake::IsLive(variantImage));
  stateBlock.frameColour = 8;
  stateBlock.reloadPending = 1;
  ReloadSelectedImages();
  EXPECT_EQ(fake::PathOf(frameImage), "cg\\d_f\\f-8.png");
}
