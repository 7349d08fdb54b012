// Tint, stretching, clipping, clears and presenting, read back by pixel.
#include "tests/platform/platform_test_support.h"

#include <climits>

namespace platform_test {
namespace {

// ---- Tint ------------------------------------------------------------------------------------

TEST_F(PlatformTest, TintScalesColourOnlyAndIsClamped) {
  // Pixel 0 (200,100,50), pixel 1 pure black; the RGBA image is (200,100,50) at alpha 128.
  const int plain = Load("plain.png", RgbImage(2, 1, {Rgb(200, 100, 50), kBlack}));
  const int half = Load("half.png", RgbaImage({{200, 100, 50, 128}}));
  ASSERT_GT(plain, 0);
  ASSERT_GT(half, 0);
  struct Case {
    int r, g, b;
    int er, eg, eb;  // the tint in force after clamping
  };
  const Case cases[] = {
      {255, 255, 255, 255, 255, 255}, {128, 64, 0, 128, 64, 0},   {-5, 300, 128, 0, 255, 128},
      {0, 0, 0, 0, 0, 0},             {-1000, 256, 255, 0, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
    const uint32_t tinted = Rgb(200 * c.er / 255, 100 * c.eg / 255, 50 * c.eb / 255);
    const int a = 128;
    const uint32_t halfOverWhite =
        Rgb((200 * c.er / 255 * a + 255 * (255 - a)) / 255, (100 * c.eg / 255 * a + 255 * (255 - a)) / 255,
            (50 * c.eb / 255 * a + 255 * (255 - a)) / 255);

    WhiteBackground();
    SetDrawTint(c.r, c.g, c.b);
    DrawImage(0, 0, plain, 1);
    DrawImage(0, 1, plain, 0);
    DrawImage(0, 2, half, 1);
    SetDrawTint(255, 255, 255);
    EXPECT_TRUE(Near(Pixel(0, 0), tinted)) << Hex(Pixel(0, 0));
    // Black is left out by the image's own colour, whatever the tint makes of others.
    EXPECT_EQ(Pixel(1, 0), kWhite);
    EXPECT_TRUE(Near(Pixel(0, 1), tinted)) << Hex(Pixel(0, 1));
    EXPECT_EQ(Pixel(1, 1), kBlack);
    // Alpha untouched: at tint 0 the half-transparent pixel still lets half the white through.
    EXPECT_TRUE(Near(Pixel(0, 2), halfOverWhite)) << Hex(Pixel(0, 2));
  }
}

// ---- Geometry -------------------------------------------------------------------------------

// Every source pixel its own colour.
uint32_t SourceColour(int x, int y) { return Rgb(20 + 40 * x, 20 + 40 * y, 99); }

int LoadGrid(PlatformTest* /*unused*/, const std::string& name, int w, int h) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pixels.push_back(SourceColour(x, y));
  }
  WritePng(name, RgbImage(w, h, pixels));
  return LoadImageFile(name.c_str(), 0);
}

// The nearest source pixel to the centre of target pixel i. The cases below avoid centres
// that fall exactly on a source boundary, where rounding conventions differ.
int NearestSource(int i, int source, int target) { return (2 * i + 1) * source / (2 * target); }

TEST_F(PlatformTest, StretchTakesNearestSourcePixelOverExactExtent) {
  struct Case {
    int sw, sh, x1, y1, x2, y2;
  };
  const Case cases[] = {
      {3, 3, 10, 20, 17, 25},     // up, uneven factors
      {2, 2, 0, 0, 4, 6},         // whole multiples, at the corner
      {5, 3, 100, 100, 102, 102}, // down
      {1, 1, 50, 60, 55, 63},     // one pixel to a block
      {3, 3, 200, 200, 203, 203}, // 1:1
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(index));
    const int handle = LoadGrid(this, "grid" + std::to_string(index++) + ".png", c.sw, c.sh);
    ASSERT_GT(handle, 0);
    ClearTarget();
    ASSERT_EQ(DrawImageStretched(c.x1, c.y1, c.x2, c.y2, handle, 1), 0);
    const int tw = c.x2 - c.x1;
    const int th = c.y2 - c.y1;
    for (int y = c.y1 - 1; y <= c.y2; ++y) {
      for (int x = c.x1 - 1; x <= c.x2; ++x) {
        if (x < 0 || y < 0) continue;
        const bool inside = x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2;
        const uint32_t expected =
            inside ? SourceColour(NearestSource(x - c.x1, c.sw, tw), NearestSource(y - c.y1, c.sh, th))
                   : kBlack;
        ASSERT_EQ(Pixel(x, y), expected) << "at " << x << "," << y;
      }
    }
  }
}

TEST_F(PlatformTest, DrawsAreClippedAtTheScreenEdges) {
  const int handle = LoadGrid(this, "grid.png", 4, 4);
  ASSERT_GT(handle, 0);

  // Top-left: only the lower right part of the image shows.
  ASSERT_EQ(DrawImage(-2, -1, handle, 1), 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool shown = x < 2 && y < 3;
      EXPECT_EQ(Pixel(x, y), shown ? SourceColour(x + 2, y + 1) : kBlack) << x << "," << y;
    }
  }
  // Bottom-right: only the top-left 2x2 shows.
  ClearTarget();
  ASSERT_EQ(DrawImage(kWidth - 2, kHeight - 2, handle, 0), 0);
  EXPECT_EQ(Pixel(kWidth - 2, kHeight - 2), SourceColour(0, 0));
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), SourceColour(1, 1));
  EXPECT_EQ(Pixel(kWidth - 3, kHeight - 1), kBlack);

  // Stretched over the top-left corner: 3x3 to 9x9 at (-4,-4), blocks of 3.
  const int small = LoadGrid(this, "grid3.png", 3, 3);
  ClearTarget();
  ASSERT_EQ(DrawImageStretched(-4, -4, 5, 5, small, 1), 0);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      const uint32_t expected = (x < 5 && y < 5) ? SourceColour((x + 4) / 3, (y + 4) / 3) : kBlack;
      EXPECT_EQ(Pixel(x, y), expected) << x << "," << y;
    }
  }
  // And over the bottom-right corner.
  ClearTarget();
  ASSERT_EQ(DrawImageStretched(kWidth - 4, kHeight - 4, kWidth + 5, kHeight + 5, small, 1), 0);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(Pixel(kWidth - 4 + d, kHeight - 4 + d), SourceColour(d / 3, d / 3)) << d;
  }

  // Wholly outside: nothing anywhere, and no harm.
  ClearTarget();
  const int outside[][2] = {{kWidth, 0}, {0, kHeight}, {-4, -4}, {-4, 100}, {100000, -100000},
                            {INT_MIN + 8, INT_MAX - 8}};
  for (const auto& p : outside) DrawImage(p[0], p[1], handle, 1);
  DrawImageStretched(kWidth, kHeight, kWidth + 50, kHeight + 50, handle, 1);
  DrawImageStretched(INT_MIN, INT_MIN, INT_MAX, INT_MAX, handle, 1);
  std::vector<uint32_t> corners = {Pixel(0, 0), Pixel(kWidth - 1, 0), Pixel(0, kHeight - 1),
                                   Pixel(kWidth - 1, kHeight - 1)};
  for (uint32_t c : corners) EXPECT_EQ(c, kBlack);
}

TEST_F(PlatformTest, EmptyOrInvertedStretchDrawsNothing) {
  const int handle = LoadGrid(this, "grid.png", 2, 2);
  ASSERT_GT(handle, 0);
  const int rects[][4] = {{10, 10, 10, 20}, {10, 10, 20, 10}, {20, 20, 10, 30}, {20, 20, 30, 10}};
  for (const auto& r : rects) DrawImageStretched(r[0], r[1], r[2], r[3], handle, 0);
  std::vector<uint32_t> area(40 * 40);
  ASSERT_EQ(TestReadScreenPixels(kBackScreen, 0, 0, 40, 40, area.data()), 0);
  for (uint32_t p : area) ASSERT_EQ(p, kBlack);
}

TEST_F(PlatformTest, ClearTargetBlackensTheWholeBackScreen) {
  WhiteBackground();
  ASSERT_EQ(Pixel(kWidth - 1, kHeight - 1), kWhite);
  ASSERT_EQ(ClearTarget(), 0);
  std::vector<uint32_t> all(kWidth * kHeight, 0x123456);
  ASSERT_EQ(TestReadScreenPixels(kBackScreen, 0, 0, kWidth, kHeight, all.data()), 0);
  for (uint32_t p : all) ASSERT_EQ(p, kBlack);
}

// The clear of the back screen may wait for the draw after it; whatever follows, nothing of
// the old picture may survive it.
TEST_F(PlatformTest, AClearStaysWhateverTheDrawAfterIt) {
  const int half = Load("half.png", RgbaImage({{200, 100, 50, 128}}));
  const int grid = LoadGrid(this, "grid.png", 2, 2);
  ASSERT_GT(half, 0);
  ASSERT_GT(grid, 0);
  struct Case {
    const char* name;
    int x1, y1, x2, y2, handle, transparent;
    uint32_t centre;  // at (640, 360) afterwards
  };
  const Case cases[] = {
      {"opaque draw over a part", 10, 10, 20, 20, grid, 0, kBlack},
      {"blended draw over everything", 0, 0, kWidth, kHeight, half, 1, Rgb(100, 50, 25)},
      {"draw wholly outside", kWidth, 0, kWidth + 10, 10, grid, 0, kBlack},
      {"opaque draw over everything", -5, -5, kWidth + 5, kHeight + 5, grid, 0, kAny},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WhiteBackground();
    ASSERT_EQ(ClearTarget(), 0);
    DrawImageStretched(c.x1, c.y1, c.x2, c.y2, c.handle, c.transparent);
    const uint32_t centre = Pixel(640, 360);
    if (c.centre != kAny) {
      EXPECT_TRUE(Near(centre, c.centre)) << Hex(centre);
    }
    EXPECT_NE(Pixel(kWidth - 1, kHeight - 1), kWhite);
    EXPECT_NE(Pixel(0, kHeight - 1), kWhite);
  }
  // Presenting right after a clear shows black, not the picture before it.
  WhiteBackground();
  ClearTarget();
  ASSERT_EQ(PresentFrame(), 0);
  EXPECT_EQ(Pixel(640, 360, kFrontScreen), kBlack);
}

// A large image with transparency is drawn in pieces, its wholly transparent parts skipped.
// Every pixel must come out as one blended draw of the whole image would make it, also where
// pieces meet and where the screen edge cuts them.
TEST_F(PlatformTest, SparseImagesDrawExactlyAcrossTheirPieces) {
  constexpr int kSide = 100;
  PngFile desc;
  desc.width = kSide;
  desc.height = kSide;
  desc.colorType = PNG_COLOR_TYPE_RGBA;
  auto alphaAt = [](int x, int y) -> int {
    if (x >= 40 && x < 70 && y >= 30 && y < 64) return 255;  // straddles tile borders
    if (x == 99 && y == 99) return 128;                      // a lone pixel in a corner tile
    if (y == 5 && x < 33) return 60;                         // a thin line over two tiles
    return 0;
  };
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      desc.rows.insert(desc.rows.end(), {static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2),
                                         200, static_cast<uint8_t>(alphaAt(x, y))});
    }
  }
  const int handle = Load("sparse.png", desc);
  ASSERT_GT(handle, 0);
  const int at[][2] = {{300, 200}, {-45, -35}, {kWidth - 60, kHeight - 50}};
  for (const auto& origin : at) {
    SCOPED_TRACE(std::to_string(origin[0]) + "," + std::to_string(origin[1]));
    WhiteBackground();
    SetDrawTint(255, 128, 255);
    ASSERT_EQ(DrawImage(origin[0], origin[1], handle, 1), 0);
    SetDrawTint(255, 255, 255);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const int sx = origin[0] + x, sy = origin[1] + y;
        if (sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight) continue;
        const int a = alphaAt(x, y);
        const int r = x * 2, g = y * 2 * 128 / 255, b = 200;
        const uint32_t expected = Rgb((r * a + 255 * (255 - a)) / 255, (g * a + 255 * (255 - a)) / 255,
                                      (b * a + 255 * (255 - a)) / 255);
        const uint32_t actual = Pixel(sx, sy);
        ASSERT_TRUE(a == 0 ? actual == kWhite : Near(actual, expected))
            << "image pixel " << x << "," << y << ": " << Hex(actual) << " for " << Hex(expected);
      }
    }
  }
}

TEST_F(PlatformTest, WindowShowsBlackUntilTheBackScreenIsPresented) {
  WhiteBackground();
  // The window's screen is the client size and still black.
  EXPECT_EQ(Pixel(0, 0, kFrontScreen), kBlack);
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1, kFrontScreen), kBlack);
  uint32_t beyond = 0;
  EXPECT_NE(TestReadScreenPixels(kFrontScreen, kWidth, kHeight, 1, 1, &beyond), 0);

  ASSERT_EQ(PresentFrame(), 0);
  EXPECT_EQ(Pixel(0, 0, kFrontScreen), kWhite);
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1, kFrontScreen), kWhite);
  // Drawing goes on to the back screen only, also when the window is repainted.
  ClearTarget();
  EXPECT_EQ(Pixel(640, 360, kFrontScreen), kWhite);
  EXPECT_EQ(Pixel(640, 360), kBlack);
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&exposed);
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(Pixel(640, 360, kFrontScreen), kWhite);
}

}  // namespace
}  // namespace platform_test
