// Runs make_sample_art into a temporary folder and checks the tree against the
// layout: names, sizes, panel cells, probe points from sample_art.h, the click.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/sample_art.h"

namespace fs = std::filesystem;
using namespace sample_art;

namespace {

// A picture decoded to 8-bit RGBA whatever its source format, so every pixel is four bytes in rows
// of w pixels; hasAlpha keeps what the file itself declared, because the conversion always adds an
// alpha channel.
struct Image {
  int w = 0, h = 0;
  bool hasAlpha = false;  // alpha channel or tRNS: drawn blended, else black keys out
  std::vector<std::uint8_t> px;
  // Pixel (x,y) starts at byte (y*w+x)*4, for example (2,1) in a 333-wide image at (333+2)*4 =
  // 1340; nothing is bounds-checked here, and Inside tells whether a point may be read.
  const std::uint8_t* At(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
  Rgb ColourAt(int x, int y) const { return {At(x, y)[0], At(x, y)[1], At(x, y)[2]}; }
  int Alpha(int x, int y) const { return At(x, y)[3]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

// Decodes with libpng's simplified API and returns false when the file can't be opened or decoded,
// leaving out untouched beyond its size fields.
bool ReadPng(const fs::path& p, Image& out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, p.c_str())) return false;
  // The source format must be read here, before the next line overwrites it with the RGBA format
  // wanted for the output.
  out.hasAlpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  img.format = PNG_FORMAT_RGBA;
  out.w = int(img.width);
  out.h = int(img.height);
  // PNG_IMAGE_SIZE is taken after the format is set to RGBA, so the buffer holds w*h*4 bytes; the
  // stride of 0 in the next call means rows packed with no padding.
  out.px.assign(PNG_IMAGE_SIZE(img), 0);
  bool ok = png_image_finish_read(&img, nullptr, out.px.data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}

// Formats a colour as "(r,g,b)" for failure messages.
std::string Describe(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Every file of the catalogue, '/' separated, below the output folder.
std::vector<std::string> Catalogue() {
  // Nineteen named parts, 26 strip swatches, 15 variant swatches, the click, 26 frame pictures and
  // 15 variant pictures: 102 files, 101 of them PNG.
  std::vector<std::string> v;
  for (const char* f : {"bg1-1", "bg2", "ico", "c15", "c26", "basic", "fc1a", "fc1b", "fc2a", "fc2b", "rc1a", "rc1b",
                        "shadow1", "bg1-2", "ffca", "ffcb", "ffcc", "ffcd", "ico-basic"})
    v.push_back(std::string("cg/parts/") + f + ".png");
  for (int n = 1; n <= 26; ++n) v.push_back("cg/parts/fc-" + std::to_string(n) + ".png");
  // char('a' + k) for k from 0 to 14 gives rc-a.png through rc-o.png.
  for (int k = 0; k < 15; ++k) v.push_back(std::string("cg/parts/rc-") + char('a' + k) + ".png");
  v.push_back("cg/parts/click.wav");
  for (int n = 1; n <= 26; ++n) v.push_back("cg/d_f/f-" + std::to_string(n) + ".png");
  for (int k = 1; k <= 15; ++k) v.push_back("cg/d_basic/r1-" + std::to_string(k) + ".png");
  return v;
}

// mkdtemp replaces the XXXXXX in place and creates the folder; on failure the empty path is
// returned, which callers assert against.
fs::path MakeTempDir() {
  std::string tmpl = (fs::temp_directory_path() / "sample_art_XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  return made ? fs::path(made) : fs::path();
}

int RunTool(const std::string& args) {
  // Callers pass their arguments already quoted; output is discarded, and the result is system()'s
  // status, which is 0 only when the shell and the tool both succeed.
  std::string cmd = std::string("\"") + MAKE_SAMPLE_ART + "\" " + args + " >/dev/null 2>&1";
  return std::system(cmd.c_str());
}

// The tool runs once for the whole suite and its PNGs are decoded once into images_, which every
// fixture test reads.
class SampleArt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    // The status is only stored, so a failing tool is reported by each test's SetUp rather than
    // aborting the suite setup.
    exit_ = RunTool("\"" + dir_.string() + "\"");
    // Only .png entries are decoded; they are keyed by file name alone, which works because no two
    // catalogue files share a name across folders.
    for (const std::string& f : Catalogue())
      if (f.size() > 4 && f.compare(f.size() - 4, 4, ".png") == 0) {
        Image img;
        // A file that fails to decode is simply absent from images_, and Decoded reports it when a
        // test asks for it.
        if (ReadPng(dir_ / f, img)) images_[fs::path(f).filename().string()] = std::move(img);
      }
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of teardown.
    if (!dir_.empty()) fs::remove_all(dir_, ec);
    images_.clear();
  }
  // Every fixture test fails at once when the tool's status was not 0.
  void SetUp() override { ASSERT_EQ(exit_, 0) << "make_sample_art failed"; }

  // The decoded image by file name; fails the test when it is missing.
  static const Image& Decoded(const std::string& name) {
    // An empty image (0 by 0) is returned for missing names so callers keep going, and their
    // Inside and size checks then fail instead of matching.
    static const Image none;
    auto it = images_.find(name);
    if (it == images_.end()) {
      ADD_FAILURE() << name << " missing or not decodable";
      return none;
    }
    return it->second;
  }

  static fs::path dir_;
  static int exit_;
  static std::map<std::string, Image> images_;
};

fs::path SampleArt::dir_;
// Starts at -1 so that, if SetUpTestSuite stops before running the tool, SetUp still fails every
// test.
int SampleArt::exit_ = -1;
std::map<std::string, Image> SampleArt::images_;

// Rectangles on screen, x1/y1 exclusive.
struct Rect {
  // Holds uses the half-open bounds; Meets is strict, so rectangles that only share an edge, such
  // as one ending at x 923 and the buttons starting there, do not meet.
  int x0, y0, x1, y1;
  bool Holds(Point p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
  bool Meets(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The screen rectangle an image covers when drawn with its top-left corner at at.
Rect Placed(const Image& i, Point at) { return {at.x, at.y, at.x + i.w, at.y + i.h}; }

TEST_F(SampleArt, WritesExactlyTheCatalogueAndEveryImageDecodes) {
  std::set<std::string> want;
  for (const std::string& f : Catalogue()) want.insert(f);
  // Guards the count worked out in Catalogue, so an edit to the list can't silently shrink what is
  // compared.
  ASSERT_EQ(want.size(), 102u);
  std::set<std::string> got;
  // Walks every subfolder, so any extra file the tool writes anywhere below the output folder
  // makes the sets differ.
  for (const auto& e : fs::recursive_directory_iterator(dir_))
    if (e.is_regular_file()) got.insert(fs::relative(e.path(), dir_).generic_string());
  EXPECT_EQ(got, want);
  // 101 is the 102 catalogue entries less click.wav, which is not an image.
  EXPECT_EQ(images_.size(), 101u);  // every PNG decoded
}

TEST_F(SampleArt, SizesFitTheLayout) {
  struct Fixed {
    const char* name;
    int w, h;
  };
  for (const Fixed& f : {Fixed{"bg1-1.png", 1280, 720}, Fixed{"bg1-2.png", 1280, 720}, Fixed{"fc1a.png", 333, 63},
                         Fixed{"fc1b.png", 333, 63}, Fixed{"fc2a.png", 333, 63}, Fixed{"fc2b.png", 333, 63},
                         Fixed{"rc1a.png", 333, 63}, Fixed{"rc1b.png", 333, 63}, Fixed{"ffca.png", 333, 63},
                         Fixed{"ffcb.png", 333, 63}, Fixed{"ffcc.png", 333, 63}, Fixed{"ffcd.png", 333, 63},
                         Fixed{"ico-basic.png", kIconHoverWidth, kIconHoverHeight}}) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Decoded(f.name).w, f.w);
    EXPECT_EQ(Decoded(f.name).h, f.h);
  }
  // Frame and variant images fill the picture area and keep off the buttons and the strip.
  const Rect buttons{923, 0, 1280, 720}, strip{0, 669, 1280, 720};
  std::vector<std::string> pictures;
  for (int n = 1; n <= 26; ++n) pictures.push_back("f-" + std::to_string(n) + ".png");
  for (int k = 1; k <= 15; ++k) pictures.push_back("r1-" + std::to_string(k) + ".png");
  for (const std::string& p : pictures) {
    SCOPED_TRACE(p);
    // Frame and variant pictures share one placement, so each is checked where it would be drawn.
    Rect r = Placed(Decoded(p), kFrameImageAt);
    EXPECT_GE(Decoded(p).w, 800);
    EXPECT_GE(Decoded(p).h, 500);
    EXPECT_FALSE(r.Meets(buttons));
    EXPECT_FALSE(r.Meets(strip));
  }
  // The icon picture covers the icon button's hit rectangle and stays on screen; so does its glow.
  Rect ico = Placed(Decoded("ico.png"), kIconAt);
  // Two points of the icon button's hit rectangle, so the picture must span at least from the
  // first to the second.
  EXPECT_TRUE(ico.Holds({1033, 116}) && ico.Holds({1143, 208}));
  EXPECT_LE(ico.x1, 1280);
  EXPECT_LE(Placed(Decoded("bg2.png"), kHighlightAt).x1, 1280);
  // The tab stays clear of the strip's swatches.
  Rect tab = Placed(Decoded("basic.png"), kTabAt);
  // The tab must stay left of the strip area that starts at x 461 and still end by the bottom of
  // the 720-pixel screen.
  EXPECT_FALSE(tab.Meets(Rect{461, 669, 1280, 720}));
  EXPECT_LE(tab.y1, 720);
  Rect shadow = Placed(Decoded("shadow1.png"), kShadowAt);
  EXPECT_FALSE(shadow.Meets(buttons));
  // The shadow must end above the strip's top edge at 669.
  EXPECT_LE(shadow.y1, 669);
  // Strip swatches: side by side without overlap, inside the window.
  for (int n = 1; n <= 26; ++n) {
    const Image& s = Decoded("fc-" + std::to_string(n) + ".png");
    SCOPED_TRACE(n);
    // Each swatch, placed at its own position, must end before the next swatch position starts, so
    // the three swatches never overlap whatever their widths.
    EXPECT_LE(Placed(s, kFrameSwatchAt).x1, kSecondSwatchAt.x);
    EXPECT_LE(Placed(s, kSecondSwatchAt).x1, kVariantSwatchAt.x);
    EXPECT_LE(Placed(s, kFrameSwatchAt).y1, 720);
  }
  for (int k = 0; k < 15; ++k) {
    const Image& s = Decoded(std::string("rc-") + char('a' + k) + ".png");
    SCOPED_TRACE(k);
    EXPECT_LE(s.w, 96);
    EXPECT_LE(Placed(s, kVariantSwatchAt).y1, 720);
  }
  // Open panels end at the right edge at most and stay on screen.
  for (const char* p : {"c26.png", "c15.png"}) {
    SCOPED_TRACE(p);
    EXPECT_LE(Decoded(p).w, 411);
    EXPECT_LE(Placed(Decoded(p), kPanelOpenAt).y1, 720);
  }
}

TEST_F(SampleArt, ImagesWithoutAlphaHoldNoPureBlack) {
  // bg1-2 is drawn opaque; every other picture is drawn with black keyed out when it has no alpha.
  for (const auto& [name, i] : images_) {
    // Images with their own alpha are drawn blended and bg1-2 is drawn opaque, so only the others
    // would lose pure-black pixels to the key.
    if (i.hasAlpha || name == "bg1-2.png") continue;
    SCOPED_TRACE(name);
    int black = 0;
    for (int y = 0; y < i.h; ++y)
      for (int x = 0; x < i.w; ++x)
        if (i.ColourAt(x, y) == Rgb{0, 0, 0}) ++black;
    EXPECT_EQ(black, 0);
  }
}

// One grid: cells at the offsets, each filled with its colour around its centre,
// its edge at the hit rectangle's edge, and the gaps around it in another colour.
void CheckGrid(const Image& panel, int count, int size, int pure, Point (*cell)(int), Rgb (*colourOf)(int)) {
  // Cells must differ in the picture itself, as decoded at their centres.
  std::set<std::uint32_t> cellColours;
  for (int n = 1; n <= count; ++n) {
    const Point at = cell(n);
    // The point one past the cell must be inside too, because the gap checks below read at at.x +
    // size and at.y + size.
    ASSERT_TRUE(panel.Inside(at.x + size, at.y + size)) << "cell " << n;
    Rgb c = panel.ColourAt(at.x + size / 2, at.y + size / 2);
    // Packs a colour into one key, r in bits 16 and up: (1,2,3) becomes 65536 + 512 + 3 = 66051.
    cellColours.insert(std::uint32_t(c.r) << 16 | c.g << 8 | c.b);
  }
  // Two cells of the same centre colour collapse to one key, so fewer keys than cells means they
  // can't be told apart.
  ASSERT_EQ(int(cellColours.size()), count) << "cell colours must differ";
  for (int n = 1; n <= count; ++n) {
    SCOPED_TRACE("cell " + std::to_string(n));
    Point at = cell(n);
    Rgb want = colourOf(n);
    int cx = at.x + size / 2, cy = at.y + size / 2;
    ASSERT_TRUE(panel.Inside(at.x + size, at.y + size));
    // Samples every second pixel from -pure to +pure along the row, the column and the diagonal
    // through the centre; with pure 4 that is d = -4, -2, 0, 2, 4, fifteen points in all, and with
    // an odd radius the centre itself is skipped.
    for (int d = -pure; d <= pure; d += 2) {
      for (Point p : {Point{cx + d, cy}, Point{cx, cy + d}, Point{cx + d, cy + d}}) {
        EXPECT_TRUE(panel.ColourAt(p.x, p.y) == want) << "at " << p.x << "," << p.y << " " << Describe(panel.ColourAt(p.x, p.y));
        EXPECT_EQ(panel.Alpha(p.x, p.y), 255);
      }
    }
    // the outermost pixels of the cell belong to it (its border), the ones beyond do not
    const Point sides[4][2] = {{{at.x, cy}, {at.x - 1, cy}},
                               {{at.x + size - 1, cy}, {at.x + size, cy}},
                               {{cx, at.y}, {cx, at.y - 1}},
                               {{cx, at.y + size - 1}, {cx, at.y + size}}};
    for (const auto& side : sides) {
      Point edge = side[0], out = side[1];
      EXPECT_EQ(panel.Alpha(edge.x, edge.y), 255) << "edge " << edge.x << "," << edge.y;
      // The border pixel must differ from its outside neighbour, or the cell's edge would not show
      // where the hit rectangle ends.
      EXPECT_FALSE(panel.ColourAt(edge.x, edge.y) == panel.ColourAt(out.x, out.y))
          << "cell edge not visible at " << edge.x << "," << edge.y;
    }
    // The pixels just outside the cell must show no cell's colour, so neighbouring cells never run
    // together.
    for (Point gap : {Point{at.x - 1, cy}, Point{at.x + size, cy}, Point{cx, at.y - 1}, Point{cx, at.y + size}}) {
      Rgb g = panel.ColourAt(gap.x, gap.y);
      EXPECT_FALSE(cellColours.count(std::uint32_t(g.r) << 16 | g.g << 8 | g.b))
          << "gap at " << gap.x << "," << gap.y << " shows a cell colour " << Describe(g);
    }
  }
}

// Needs no tool run: it checks the header's cell offsets against screen points, for example cell 1
// at (896-869, 37-15) = (27, 22).
TEST(SampleArtLayout, CellOffsetsLieUnderTheHitRectanglesOfTheOpenPanels) {
  // First pixels of the hit rectangles on screen, cell by cell; the panels rest open at (869,15).
  const Point colour[26] = {{896, 37},  {989, 37},  {1082, 37},  {1175, 37},  {896, 130}, {989, 130},
                            {1082, 130}, {1175, 130}, {896, 223},  {989, 223},  {1082, 223}, {1175, 223},
                            {896, 316}, {989, 316}, {1082, 316}, {1175, 316}, {896, 409}, {989, 409},
                            {1082, 409}, {1175, 409}, {896, 502},  {989, 502},  {1082, 502}, {1175, 502},
                            {896, 594}, {989, 594}};
  const Point variant[15] = {{911, 71},  {979, 71},  {1049, 71},  {1119, 71},  {1189, 71},
                             {911, 153}, {979, 153}, {1049, 153}, {1119, 153}, {1189, 153},
                             {911, 234}, {979, 234}, {1049, 234}, {1119, 234}, {1189, 234}};
  // Asserted first because the loops below add 869 and 15 directly instead of reading the panel
  // position.
  ASSERT_EQ(kPanelOpenAt.x, 869);
  ASSERT_EQ(kPanelOpenAt.y, 15);
  EXPECT_EQ(kColourCellSize, 88);
  EXPECT_EQ(kVariantCellSize, 59);
  for (int n = 1; n <= 26; ++n) {
    EXPECT_EQ(ColourCell(n).x + 869, colour[n - 1].x) << n;
    EXPECT_EQ(ColourCell(n).y + 15, colour[n - 1].y) << n;
  }
  for (int k = 1; k <= 15; ++k) {
    EXPECT_EQ(VariantCell(k).x + 869, variant[k - 1].x) << k;
    EXPECT_EQ(VariantCell(k).y + 15, variant[k - 1].y) << k;
  }
}

// Frame colours are found at each cell's centre; the lambda turns the 1-based cell number into an
// index.
TEST_F(SampleArt, ColourPanelCellsSitAtTheirOffsetsInTheirColours) {
  CheckGrid(Decoded("c26.png"), kFrameColourCount, kColourCellSize, kColourCellPureRadius, ColourCell,
            [](int n) { return kFrameColours[n - 1].rgb; });
  // row 7 has no cells in columns 3 and 4: no frame colour there
  const Image& p = Decoded("c26.png");
  // Indexes 2 and 3 are columns three and four and index 6 is row seven; with four cells a row,
  // cells 25 and 26 fill only its first two columns, so every fourth pixel across those two empty
  // slots must match no frame colour.
  for (int x : {kColourCellX[2], kColourCellX[3]})
    for (int d = 0; d < kColourCellSize; d += 4) {
      Rgb c = p.ColourAt(x + d, kColourCellY[6] + kColourCellSize / 2);
      for (const Finish& f : kFrameColours) EXPECT_FALSE(c == f.rgb) << "at " << x + d;
    }
}

TEST_F(SampleArt, VariantPanelCellsSitAtTheirOffsetsInTheirColours) {
  CheckGrid(Decoded("c15.png"), kVariantCount, kVariantCellSize, kVariantCellPureRadius, VariantCell,
            [](int k) { return kVariants[k - 1].accent; });
}

TEST_F(SampleArt, StripSwatchesShowTheirColourAtTheProbes) {
  for (int n = 1; n <= kFrameColourCount; ++n) {
    const Image& s = Decoded("fc-" + std::to_string(n) + ".png");
    SCOPED_TRACE(n);
    // The same swatch image is drawn at both frame positions, so its probe is converted into image
    // pixels for each placement in turn.
    for (auto [probe, at] : {std::pair{kFrameSwatchProbe, kFrameSwatchAt}, std::pair{kSecondSwatchProbe, kSecondSwatchAt}}) {
      ASSERT_TRUE(s.Inside(probe.x - at.x, probe.y - at.y));
      EXPECT_TRUE(s.ColourAt(probe.x - at.x, probe.y - at.y) == kFrameColours[n - 1].rgb);
      EXPECT_EQ(s.Alpha(probe.x - at.x, probe.y - at.y), 255);
    }
  }
  for (int k = 1; k <= kVariantCount; ++k) {
    const Image& s = Decoded(std::string("rc-") + char('a' + k - 1) + ".png");
    SCOPED_TRACE(k);
    Point p{kVariantSwatchProbe.x - kVariantSwatchAt.x, kVariantSwatchProbe.y - kVariantSwatchAt.y};
    ASSERT_TRUE(s.Inside(p.x, p.y));
    EXPECT_TRUE(s.ColourAt(p.x, p.y) == kVariants[k - 1].accent);
    EXPECT_EQ(s.Alpha(p.x, p.y), 255);
  }
}

// The probes are screen points, so each is checked both against everything drawn later and,
// shifted by the frame image's position, inside every frame picture.
TEST_F(SampleArt, FrameProbesShowThePureFinishUnderEveryVariant) {
  // Pictures drawn after the frame image in screen mode 2, where a probe must not lie.
  std::vector<Rect> later{Placed(Decoded("ico.png"), kIconAt), Placed(Decoded("basic.png"), kTabAt),
                          Placed(Decoded("ico-basic.png"), kIconHoverAt)};
  const char* const buttons[3] = {"fc1a.png", "fc2a.png", "rc1a.png"};
  // Only the first picture of each button is placed here, at its own button position.
  for (int i = 0; i < 3; ++i) later.push_back(Placed(Decoded(buttons[i]), kButtonAt[i]));
  for (int n = 1; n <= kFrameColourCount; ++n)
    for (Point s : {kFrameSwatchAt, kSecondSwatchAt})
      later.push_back(Placed(Decoded("fc-" + std::to_string(n) + ".png"), s));
  for (int k = 0; k < kVariantCount; ++k)
    later.push_back(Placed(Decoded(std::string("rc-") + char('a' + k) + ".png"), kVariantSwatchAt));
  for (const Point& p : kFrameProbes) {
    Point q{p.x - kFrameImageAt.x, p.y - kFrameImageAt.y};
    for (const Rect& r : later) EXPECT_FALSE(r.Holds(p)) << "probe " << p.x << "," << p.y << " covered";
    for (int n = 1; n <= kFrameColourCount; ++n) {
      const Image& f = Decoded("f-" + std::to_string(n) + ".png");
      ASSERT_TRUE(f.Inside(q.x, q.y));
      EXPECT_TRUE(f.ColourAt(q.x, q.y) == kFrameColours[n - 1].rgb)
          << "f-" << n << " at " << p.x << "," << p.y << " shows " << Describe(f.ColourAt(q.x, q.y));
      EXPECT_EQ(f.Alpha(q.x, q.y), 255);
    }
    // Every variant picture must be fully transparent at the frame probes, so the finish below
    // shows through under any variant.
    for (int k = 1; k <= kVariantCount; ++k)
      EXPECT_EQ(Decoded("r1-" + std::to_string(k) + ".png").Alpha(q.x, q.y), 0) << "r1-" << k << " covers the probe";
  }
  // transparent around the product
  for (int n = 1; n <= kFrameColourCount; ++n) {
    const Image& f = Decoded("f-" + std::to_string(n) + ".png");
    for (Point c : {Point{0, 0}, Point{f.w - 1, 0}, Point{0, f.h - 1}, Point{f.w - 1, f.h - 1}})
      EXPECT_EQ(f.Alpha(c.x, c.y), 0);
  }
  // The finishes differ on screen, as decoded at the first probe.
  std::set<std::uint32_t> distinct;
  // Each finish is read at the first probe and packed like the cell keys; fewer keys than finishes
  // means two look the same on screen.
  const Point q{kFrameProbes[0].x - kFrameImageAt.x, kFrameProbes[0].y - kFrameImageAt.y};
  for (int n = 1; n <= kFrameColourCount; ++n) {
    const Rgb c = Decoded("f-" + std::to_string(n) + ".png").ColourAt(q.x, q.y);
    distinct.insert(std::uint32_t(c.r) << 16 | c.g << 8 | c.b);
  }
  EXPECT_EQ(distinct.size(), size_t(kFrameColourCount));
}

TEST_F(SampleArt, VariantProbeShowsEachKitsOwnAccent) {
  Point q{kVariantProbe.x - kFrameImageAt.x, kVariantProbe.y - kFrameImageAt.y};
  std::set<std::uint32_t> seen;
  for (int k = 1; k <= kVariantCount; ++k) {
    const Image& v = Decoded("r1-" + std::to_string(k) + ".png");
    SCOPED_TRACE(k);
    ASSERT_TRUE(v.Inside(q.x, q.y));
    EXPECT_TRUE(v.ColourAt(q.x, q.y) == kVariants[k - 1].accent) << Describe(v.ColourAt(q.x, q.y));
    EXPECT_EQ(v.Alpha(q.x, q.y), 255);
    Rgb a = v.ColourAt(q.x, q.y);
    seen.insert(std::uint32_t(a.r) << 16 | a.g << 8 | a.b);
    // transparent away from the parts it adds
    EXPECT_EQ(v.Alpha(0, 0), 0);
    EXPECT_EQ(v.Alpha(v.w - 1, v.h - 1), 0);
  }
  EXPECT_EQ(seen.size(), size_t(kVariantCount));
}

// Checks each probe in the plain and the hover picture and requires them to differ there.
TEST_F(SampleArt, HoverPicturesDifferFromPlainOnesAtTheProbes) {
  for (const HoverProbe& h : kHoverProbes) {
    SCOPED_TRACE(h.hoverFile);
    bool icon = std::string(h.plainFile) == "ico.png";
    Point plainAt = icon ? kIconAt : kButtonAt[0];
    Point hoverAt = icon ? kIconHoverAt : kButtonAt[0];
    // For buttons the probe's y picks the button whose band holds it, and both pictures are placed
    // there; when none matches they stay at kButtonAt[0].
    if (!icon)
      for (const Point& b : kButtonAt)
        if (h.at.y >= b.y && h.at.y < b.y + kButtonHeight) plainAt = hoverAt = b;
    const Image &plain = Decoded(h.plainFile), &hover = Decoded(h.hoverFile);
    Point p{h.at.x - plainAt.x, h.at.y - plainAt.y}, q{h.at.x - hoverAt.x, h.at.y - hoverAt.y};
    ASSERT_TRUE(plain.Inside(p.x, p.y));
    ASSERT_TRUE(hover.Inside(q.x, q.y));
    EXPECT_TRUE(plain.ColourAt(p.x, p.y) == h.plain) << Describe(plain.ColourAt(p.x, p.y));
    EXPECT_EQ(plain.Alpha(p.x, p.y), 255);
    EXPECT_TRUE(hover.ColourAt(q.x, q.y) == h.hover) << Describe(hover.ColourAt(q.x, q.y));
    EXPECT_EQ(hover.Alpha(q.x, q.y), 255);
    EXPECT_FALSE(plain.ColourAt(p.x, p.y) == hover.ColourAt(q.x, q.y));
  }
}

// Sixteen points a sixteenth of a turn apart on a circle of radius 46 around (1088,162), the
// midpoint of the two hit-rectangle points checked in SizesFitTheLayout: at i=0 (1134,162), at i=4
// (1088,208).
TEST_F(SampleArt, HighlightShowsAroundTheIconButton) {
  // The icon picture leaves a ring around the round button clear, where the glow lies.
  const Image &ico = Decoded("ico.png"), &glow = Decoded("bg2.png");
  int shown = 0;
  for (int i = 0; i < 16; ++i) {
    double a = i * 3.14159265 / 8;
    int x = 1088 + int(std::lround(46 * std::cos(a))), y = 162 + int(std::lround(46 * std::sin(a)));
    int gx = x - kHighlightAt.x, gy = y - kHighlightAt.y;
    // A point counts only where the glow is mostly opaque and the icon picture fully transparent,
    // so the glow really shows there.
    if (glow.Inside(gx, gy) && glow.Alpha(gx, gy) > 128 && ico.Alpha(x - kIconAt.x, y - kIconAt.y) == 0) ++shown;
  }
  EXPECT_EQ(shown, 16);
}

TEST_F(SampleArt, ClickIsAShortPcmWave) {
  std::ifstream in(dir_ / "cg/parts/click.wav", std::ios::binary);
  std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(b.size(), 44u);
  // Little-endian reads: u16(o) is b[o] plus b[o+1] shifted by 8, and u32 joins two of them.
  auto u16 = [&](size_t o) { return unsigned(b[o] | b[o + 1] << 8); };
  auto u32 = [&](size_t o) { return std::uint32_t(u16(o) | u16(o + 2) << 16); };
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size counts everything after its first 8 bytes.
  EXPECT_EQ(u32(4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1u);  // PCM
  unsigned channels = u16(22);
  EXPECT_TRUE(channels == 1 || channels == 2);
  EXPECT_EQ(u32(24), 44100u);
  // Bytes per second for 16-bit samples: 44100 * channels * 2, so 88200 for mono.
  EXPECT_EQ(u32(28), 44100u * channels * 2);
  EXPECT_EQ(u16(32), channels * 2);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  std::uint32_t bytes = u32(40);
  EXPECT_EQ(bytes, b.size() - 44);
  // Mono at 30 ms needs 2646 data bytes and at 60 ms 5292; stereo doubles both.
  double ms = 1000.0 * bytes / (44100.0 * channels * 2);
  EXPECT_GE(ms, 30);
  EXPECT_LE(ms, 60);
  // it is audible, and it does not clip
  int peak = 0;
  // Each 16-bit sample is read as signed, so 0xF000 becomes -4096 with magnitude 4096; every
  // channel is scanned alike.
  for (size_t o = 44; o + 1 < b.size(); o += 2) peak = std::max(peak, std::abs(int(std::int16_t(u16(o)))));
  EXPECT_GT(peak, 3000);
  EXPECT_LT(peak, 32767);
}

// A second run into a fresh folder must give the same bytes for every catalogue file, PNGs and
// click alike.
TEST_F(SampleArt, SecondRunWritesTheSameBytes) {
  fs::path again = MakeTempDir();
  ASSERT_FALSE(again.empty());
  ASSERT_EQ(RunTool("\"" + again.string() + "\""), 0);
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // A file missing from both runs reads as empty on both sides and passes here;
  // WritesExactlyTheCatalogueAndEveryImageDecodes covers presence.
  for (const std::string& f : Catalogue()) EXPECT_EQ(bytes(dir_ / f), bytes(again / f)) << f;
  std::error_code ec;
  fs::remove_all(again, ec);
}

// An empty argument runs the tool with no folder at all, and the second path lies under /proc,
// where it can't be made; both must end with a status other than 0.
TEST(SampleArtTool, RefusesAMissingOrUnwritableFolder) {
  EXPECT_NE(RunTool(""), 0);
  EXPECT_NE(RunTool("/proc/no_such_place/art"), 0);
}

}  // namespace
