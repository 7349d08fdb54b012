// Catalogue paths onto the file system.
#include "tests/platform/platform_test_support.h"

namespace platform_test {
namespace {

// Each path is written with backslashes and in some letter case, and the single drawn pixel shows
// which file it reached. Both pick.png and PICK.png exist, so an exact-case match must win over a
// case-blind one; the last four cases name a missing file, a folder, a file used as a folder and a
// missing folder.
TEST_F(PlatformTest, CataloguePathsMapOntoFilesWhateverTheirCase) {
  fs::create_directories("cg/Parts");
  WritePng("cg/Parts/BG2.png", RgbImage(1, 1, {Rgb(200, 0, 0)}));
  WritePng("cg/Parts/pick.png", RgbImage(1, 1, {Rgb(0, 200, 0)}));
  WritePng("cg/Parts/PICK.png", RgbImage(1, 1, {Rgb(0, 0, 200)}));
  struct Case {
    const char* path;
    uint32_t colour;  // kBlack: must not load
  };
  const Case cases[] = {
      {"cg\\Parts\\BG2.png", Rgb(200, 0, 0)},  {"cg\\parts\\bg2.png", Rgb(200, 0, 0)},
      {"CG\\PARTS\\Bg2.Png", Rgb(200, 0, 0)},  {"cg/Parts/BG2.png", Rgb(200, 0, 0)},
      {"cg\\\\parts\\bg2.png", Rgb(200, 0, 0)},
      {"cg\\Parts\\pick.png", Rgb(0, 200, 0)}, {"cg\\Parts\\PICK.png", Rgb(0, 0, 200)},
      {"cg\\parts\\bg3.png", kBlack},          {"cg\\parts", kBlack},
      {"cg\\parts\\bg2.png\\x", kBlack},       {"cg\\nothing\\bg2.png", kBlack},
  };
  // A case marked kBlack must give -1. Any other is drawn alone at the origin of a cleared screen,
  // its pixel compared, then freed so the next case starts from nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const int handle = LoadImageFile(c.path, 0);
    if (c.colour == kBlack) {
      EXPECT_EQ(handle, -1);
      continue;
    }
    ASSERT_GT(handle, 0);
    ClearTarget();
    DrawImage(0, 0, handle, 0);
    EXPECT_EQ(Pixel(0, 0), c.colour);
    FreeImage(handle, 0);
  }
}

}  // namespace
}  // namespace platform_test
