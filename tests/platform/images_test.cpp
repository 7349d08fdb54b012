// Decoding PNG files, the transparency flag, bad handles and unloadable files.
#include "tests/platform/platform_test_support.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <climits>
#include <cstdio>

namespace platform_test {
namespace {

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A valid 1x1 PNG whose header then claims width x height: the pixel data can't fill it.
void WriteOversizedPng(const std::string& path, uint32_t width, uint32_t height) {
  WritePng(path, RgbImage(1, 1, {Rgb(1, 2, 3)}));
  std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_GE(bytes.size(), 33u);
  const uint32_t values[2] = {width, height};
  for (int i = 0; i < 2; ++i) {
    for (int b = 0; b < 4; ++b) bytes[16 + i * 4 + b] = static_cast<uint8_t>(values[i] >> (24 - 8 * b));
  }
  const uint32_t crc = Crc32(bytes.data() + 12, 17);  // chunk type and data of IHDR
  for (int b = 0; b < 4; ++b) bytes[29 + b] = static_cast<uint8_t>(crc >> (24 - 8 * b));
  WriteBytes(path, bytes);
}

// 16-bit stereo WAV at 44100 Hz: `frames` frames of the constant `level`.
// ---- Decoding and the transparency flag ------------------------------------------------------

struct DecodeCase {
  const char* name;
  PngFile file;
  std::vector<uint32_t> opaque;     // drawn with flag 0 on black
  std::vector<uint32_t> overWhite;  // drawn with flag 1 on white
};

std::vector<DecodeCase> DecodeCases() {
  const uint32_t halfOverWhite = Rgb((200 * 128 + 255 * 127) / 255, (100 * 128 + 255 * 127) / 255,
                                     (50 * 128 + 255 * 127) / 255);
  const uint32_t greyHalfOverWhite = Rgb(172, 172, 172);  // 90 at alpha 128 over 255
  std::vector<DecodeCase> cases;

  PngFile grey;
  grey.width = 3;
  grey.colorType = PNG_COLOR_TYPE_GRAY;
  grey.rows = {0, 200, 90};
  cases.push_back({"grey 8-bit: black left out", grey, {kBlack, Rgb(200, 200, 200), Rgb(90, 90, 90)},
                   {kWhite, Rgb(200, 200, 200), Rgb(90, 90, 90)}});

  PngFile grey1;
  grey1.width = 2;
  grey1.colorType = PNG_COLOR_TYPE_GRAY;
  grey1.bitDepth = 1;
  grey1.rows = {0x40};  // bits 0, 1
  cases.push_back({"grey 1-bit", grey1, {kBlack, kWhite}, {kWhite, kWhite}});

  PngFile greyTrns = grey;
  greyTrns.transparentGrey = 90;
  cases.push_back({"grey 8-bit with tRNS: has alpha, black stays", greyTrns,
                   {kBlack, Rgb(200, 200, 200), kAny}, {kBlack, Rgb(200, 200, 200), kWhite}});

  PngFile greyAlpha;
  greyAlpha.width = 4;
  greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  greyAlpha.rows = {0, 255, 200, 255, 90, 0, 90, 128};
  cases.push_back({"grey+alpha 8-bit", greyAlpha, {kBlack, Rgb(200, 200, 200), kAny, kAny},
                   {kBlack, Rgb(200, 200, 200), kWhite, greyHalfOverWhite}});

  PngFile grey16;
  grey16.width = 2;
  grey16.colorType = PNG_COLOR_TYPE_GRAY;
  grey16.bitDepth = 16;
  grey16.rows = Words16({0, 200 * 257});
  cases.push_back({"grey 16-bit", grey16, {kBlack, Rgb(200, 200, 200)}, {kWhite, Rgb(200, 200, 200)}});

  PngFile palette;
  palette.width = 3;
  palette.colorType = PNG_COLOR_TYPE_PALETTE;
  palette.rows = {0, 1, 2};
  palette.palette = {{0, 0, 0}, {10, 20, 30}, {200, 100, 50}};
  cases.push_back({"palette 8-bit", palette, {kBlack, Rgb(10, 20, 30), Rgb(200, 100, 50)},
                   {kWhite, Rgb(10, 20, 30), Rgb(200, 100, 50)}});

  PngFile palette4 = palette;
  palette4.bitDepth = 4;
  palette4.rows = {0x01, 0x20};  // indices 0, 1, 2
  cases.push_back({"palette 4-bit", palette4, {kBlack, Rgb(10, 20, 30), Rgb(200, 100, 50)},
                   {kWhite, Rgb(10, 20, 30), Rgb(200, 100, 50)}});

  PngFile paletteTrns = palette;
  paletteTrns.paletteAlpha = {255, 255, 0};
  cases.push_back({"palette with tRNS", paletteTrns, {kBlack, Rgb(10, 20, 30), kAny},
                   {kBlack, Rgb(10, 20, 30), kWhite}});

  cases.push_back({"RGB 8-bit: only pure black left out",
                   RgbImage(3, 1, {kBlack, Rgb(0, 0, 1), Rgb(250, 128, 1)}),
                   {kBlack, Rgb(0, 0, 1), Rgb(250, 128, 1)},
                   {kWhite, Rgb(0, 0, 1), Rgb(250, 128, 1)}});

  PngFile rgb16;
  rgb16.width = 2;
  rgb16.bitDepth = 16;
  rgb16.rows = Words16({0, 0, 0, 10 * 257, 20 * 257, 30 * 257});
  cases.push_back({"RGB 16-bit", rgb16, {kBlack, Rgb(10, 20, 30)}, {kWhite, Rgb(10, 20, 30)}});

  cases.push_back({"RGBA 8-bit",
                   RgbaImage({{0, 0, 0, 255}, {10, 20, 30, 255}, {200, 100, 50, 0},
                              {200, 100, 50, 128}}),
                   {kBlack, Rgb(10, 20, 30), kAny, kAny},
                   {kBlack, Rgb(10, 20, 30), kWhite, halfOverWhite}});

  PngFile rgba16;
  rgba16.width = 3;
  rgba16.colorType = PNG_COLOR_TYPE_RGBA;
  rgba16.bitDepth = 16;
  rgba16.rows = Words16({0, 0, 0, 65535, 10 * 257, 20 * 257, 30 * 257, 65535, 200 * 257, 0, 0, 0});
  cases.push_back({"RGBA 16-bit", rgba16, {kBlack, Rgb(10, 20, 30), kAny},
                   {kBlack, Rgb(10, 20, 30), kWhite}});
  return cases;
}

TEST_F(PlatformTest, DecodesEveryColourTypeAndDrawsByTransparencyFlag) {
  int index = 0;
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    const int handle = Load("case" + std::to_string(index++) + ".png", c.file);
    ASSERT_GT(handle, 0);
    const int width = static_cast<int>(c.opaque.size());

    ClearTarget();
    ASSERT_EQ(DrawImage(10, 5, handle, 0), 0);
    std::vector<uint32_t> row = Row(10, 5, width);
    for (int x = 0; x < width; ++x) {
      if (c.opaque[x] == kAny) continue;
      EXPECT_TRUE(Near(row[x], c.opaque[x])) << "flag 0, pixel " << x << ": " << Hex(row[x]);
    }

    WhiteBackground();
    ASSERT_EQ(DrawImage(10, 5, handle, 1), 0);
    row = Row(10, 5, width);
    for (int x = 0; x < width; ++x) {
      EXPECT_TRUE(Near(row[x], c.overWhite[x])) << "flag 1, pixel " << x << ": " << Hex(row[x]);
    }
    // Nothing beyond the image's own extent.
    EXPECT_EQ(Pixel(10 + width, 5), kWhite);
    EXPECT_EQ(Pixel(10, 6), kWhite);
    FreeImage(handle, 0);
  }
}

// ---- Pixels as stored ---------------------------------------------------------------------

constexpr uint32_t Argb(int a, int r, int g, int b) {
  return static_cast<uint32_t>(a) << 24 | Rgb(r, g, b);
}

std::string HexArgb(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// Samples of fewer than 8 bits packed as a PNG row holds them, the first in the high bits.
std::vector<uint8_t> Packed(int bits, const std::vector<int>& samples) {
  std::vector<uint8_t> bytes((samples.size() * bits + 7) / 8, 0);
  for (size_t i = 0; i < samples.size(); ++i) {
    const size_t bit = i * bits;
    bytes[bit / 8] |= static_cast<uint8_t>(samples[i] << (8 - bits - bit % 8));
  }
  return bytes;
}

struct StoredCase {
  const char* name;
  PngFile file;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row after row
};

// What each file must decode to: the values it stores, widened to 8 bits, and nothing done
// to them for gamma or colour space. Samples of 1, 2 and 4 bits are widened by repeating
// their bits (v * 255 / (2^bits - 1)). 16-bit samples become the nearest 8-bit value,
// (v * 255 + 32895) >> 16, not their high byte: 0x00C0 is 1, 0x01FF is 2 and 0xFF00 is 254.
// An image without alpha is opaque, but its pure black pixels carry alpha 0: they are left
// out of transparent draws.
std::vector<StoredCase> StoredCases() {
  std::vector<StoredCase> cases;

  const PngFile rgb = RgbImage(3, 1, {Rgb(10, 20, 30), Rgb(128, 64, 250), kWhite});
  const std::vector<uint32_t> rgbStored = {Argb(255, 10, 20, 30), Argb(255, 128, 64, 250),
                                           Argb(255, 255, 255, 255)};
  PngFile linear = rgb;
  linear.gamma = 1.0;
  cases.push_back({"RGB with gAMA 1.0", linear, rgbStored});
  PngFile gamma18 = rgb;
  gamma18.gamma = 1 / 1.8;
  cases.push_back({"RGB with gAMA 1/1.8", gamma18, rgbStored});
  PngFile srgb = rgb;
  srgb.srgb = true;
  cases.push_back({"RGB with sRGB", srgb, rgbStored});

  PngFile rgbaLinear = RgbaImage({{10, 20, 30, 128}, {200, 100, 50, 0}, {0, 0, 0, 255}});
  rgbaLinear.gamma = 1.0;
  cases.push_back({"RGBA with gAMA 1.0", rgbaLinear,
                   {Argb(128, 10, 20, 30), Argb(0, 200, 100, 50), Argb(255, 0, 0, 0)}});

  PngFile rgb16;
  rgb16.width = 2;
  rgb16.bitDepth = 16;
  rgb16.rows = Words16({0x00C0, 0x01FF, 0xFF00, 0xFFFF, 200 * 257, 0});
  cases.push_back({"RGB 16-bit", rgb16, {Argb(255, 1, 2, 254), Argb(255, 255, 200, 0)}});

  PngFile rgba16;
  rgba16.width = 2;
  rgba16.colorType = PNG_COLOR_TYPE_RGBA;
  rgba16.bitDepth = 16;
  rgba16.gamma = 1.0;
  rgba16.rows = Words16({0x01FF, 0x00C0, 0xFF00, 0x8080, 0xFFFF, 0, 0x1234, 0x00C0});
  cases.push_back({"RGBA 16-bit with gAMA 1.0", rgba16,
                   {Argb(128, 2, 1, 254), Argb(1, 255, 0, 18)}});

  PngFile grey16;
  grey16.width = 2;
  grey16.colorType = PNG_COLOR_TYPE_GRAY;
  grey16.bitDepth = 16;
  grey16.rows = Words16({0x01FF, 0xFF00});
  cases.push_back({"grey 16-bit", grey16, {Argb(255, 2, 2, 2), Argb(255, 254, 254, 254)}});
  PngFile grey16Trns = grey16;
  grey16Trns.rows = Words16({0x01FF, 0x1234});
  grey16Trns.transparentGrey = 0x1234;
  cases.push_back({"grey 16-bit with tRNS", grey16Trns,
                   {Argb(255, 2, 2, 2), Argb(0, 18, 18, 18)}});

  // Adam7 puts neighbouring pixels into different passes: a mix-up shows at once.
  PngFile interlacedRgb;
  interlacedRgb.width = 9;
  interlacedRgb.height = 9;
  interlacedRgb.interlaced = true;
  std::vector<uint32_t> interlacedRgbStored;
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      interlacedRgb.rows.insert(interlacedRgb.rows.end(),
                                {static_cast<uint8_t>(1 + 28 * x), static_cast<uint8_t>(1 + 28 * y), 77});
      interlacedRgbStored.push_back(Argb(255, 1 + 28 * x, 1 + 28 * y, 77));
    }
  }
  cases.push_back({"RGB interlaced", interlacedRgb, interlacedRgbStored});

  PngFile interlacedGrey;
  interlacedGrey.width = 9;
  interlacedGrey.height = 9;
  interlacedGrey.colorType = PNG_COLOR_TYPE_GRAY;
  interlacedGrey.bitDepth = 2;
  interlacedGrey.interlaced = true;
  std::vector<uint32_t> interlacedGreyStored;
  const int greyOf2Bits[] = {0, 85, 170, 255};
  for (int y = 0; y < 9; ++y) {
    std::vector<int> samples;
    for (int x = 0; x < 9; ++x) {
      const int v = (x + 2 * y) % 4;
      samples.push_back(v);
      const int g = greyOf2Bits[v];
      interlacedGreyStored.push_back(Argb(v == 0 ? 0 : 255, g, g, g));
    }
    const std::vector<uint8_t> row = Packed(2, samples);
    interlacedGrey.rows.insert(interlacedGrey.rows.end(), row.begin(), row.end());
  }
  cases.push_back({"grey 2-bit interlaced", interlacedGrey, interlacedGreyStored});

  PngFile paletteTrns;
  paletteTrns.width = 4;
  paletteTrns.colorType = PNG_COLOR_TYPE_PALETTE;
  paletteTrns.palette = {{0, 0, 0}, {10, 20, 30}, {200, 100, 50}, {5, 6, 7}};
  paletteTrns.paletteAlpha = {255, 128, 0};  // the last entry has none: opaque
  paletteTrns.rows = {0, 1, 2, 3};
  cases.push_back({"palette with tRNS", paletteTrns,
                   {Argb(255, 0, 0, 0), Argb(128, 10, 20, 30), Argb(0, 200, 100, 50),
                    Argb(255, 5, 6, 7)}});

  PngFile greyTrns;
  greyTrns.width = 3;
  greyTrns.colorType = PNG_COLOR_TYPE_GRAY;
  greyTrns.rows = {0, 200, 90};
  greyTrns.transparentGrey = 90;
  cases.push_back({"grey with tRNS", greyTrns,
                   {Argb(255, 0, 0, 0), Argb(255, 200, 200, 200), Argb(0, 90, 90, 90)}});

  PngFile greyAlpha;
  greyAlpha.width = 4;
  greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  greyAlpha.rows = {0, 255, 200, 255, 90, 0, 90, 128};
  cases.push_back({"grey with alpha", greyAlpha,
                   {Argb(255, 0, 0, 0), Argb(255, 200, 200, 200), Argb(0, 90, 90, 90),
                    Argb(128, 90, 90, 90)}});

  struct LowBits {
    int bits;
    std::vector<int> samples;
    std::vector<int> grey;  // what each sample widens to
  };
  const LowBits lowBits[] = {{1, {0, 1, 1}, {0, 255, 255}},
                             {2, {0, 1, 2, 3}, {0, 85, 170, 255}},
                             {4, {0, 1, 7, 15}, {0, 17, 119, 255}}};
  for (const LowBits& l : lowBits) {
    PngFile grey;
    grey.width = static_cast<int>(l.samples.size());
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.bitDepth = l.bits;
    grey.rows = Packed(l.bits, l.samples);
    std::vector<uint32_t> stored;
    for (int g : l.grey) stored.push_back(Argb(g == 0 ? 0 : 255, g, g, g));
    cases.push_back({l.bits == 1 ? "grey 1-bit" : l.bits == 2 ? "grey 2-bit" : "grey 4-bit", grey,
                     stored});

    // A palette as large as the depth allows, every entry its own colour; the samples pick
    // from it.
    PngFile palette = grey;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette.clear();
    for (int i = 0; i < (1 << l.bits); ++i) {
      palette.palette.push_back({static_cast<uint8_t>(16 * i + 1), static_cast<uint8_t>(250 - 16 * i),
                                 static_cast<uint8_t>(i)});
    }
    stored.clear();
    for (int i : l.samples) stored.push_back(Argb(255, 16 * i + 1, 250 - 16 * i, i));
    cases.push_back({l.bits == 1 ? "palette 1-bit" : l.bits == 2 ? "palette 2-bit" : "palette 4-bit",
                     palette, stored});
  }
  return cases;
}

TEST_F(PlatformTest, PixelsComeOutAsStored) {
  int index = 0;
  for (const StoredCase& c : StoredCases()) {
    SCOPED_TRACE(c.name);
    const int handle = Load("stored" + std::to_string(index++) + ".png", c.file);
    ASSERT_GT(handle, 0);
    std::vector<uint32_t> decoded(c.pixels.size(), 0xDEADBEEF);
    ASSERT_EQ(TestReadImagePixels(handle, 0, 0, c.file.width, c.file.height, decoded.data()), 0);
    for (size_t i = 0; i < c.pixels.size(); ++i) {
      EXPECT_EQ(HexArgb(decoded[i]), HexArgb(c.pixels[i])) << "pixel " << i;
    }
    // An opaque draw copies the colours to the screen unchanged.
    ClearTarget();
    ASSERT_EQ(DrawImage(0, 0, handle, 0), 0);
    std::vector<uint32_t> drawn(c.pixels.size(), 0xDEADBEEF);
    ASSERT_EQ(TestReadScreenPixels(kBackScreen, 0, 0, c.file.width, c.file.height, drawn.data()), 0);
    for (size_t i = 0; i < c.pixels.size(); ++i) {
      EXPECT_EQ(Hex(drawn[i]), Hex(c.pixels[i] & 0xFFFFFF)) << "drawn pixel " << i;
    }
    FreeImage(handle, 0);
  }
}

TEST_F(PlatformTest, OpaqueDrawCoversEverythingUnderIt) {
  // Flag 0 copies alpha and black pixels too: nothing of the white shows through.
  const int handle = Load("rgba.png", RgbaImage({{0, 0, 0, 0}, {0, 0, 0, 255}, {10, 20, 30, 0}}));
  ASSERT_GT(handle, 0);
  WhiteBackground();
  ASSERT_EQ(DrawImage(0, 0, handle, 0), 0);
  const std::vector<uint32_t> row = Row(0, 0, 3);
  EXPECT_EQ(row[0], kBlack);
  EXPECT_EQ(row[1], kBlack);
  EXPECT_NE(row[2], kWhite);
}

// ---- Handles --------------------------------------------------------------------------------

TEST_F(PlatformTest, BadImageHandlesDrawAndFreeNothing) {
  const int freed = Load("a.png", RgbImage(1, 1, {kWhite}));
  ASSERT_GT(freed, 0);
  ASSERT_EQ(FreeImage(freed, 0), 0);
  const int live = Load("b.png", RgbImage(1, 1, {Rgb(1, 200, 3)}));
  ASSERT_GT(live, 0);
  EXPECT_NE(live, freed);  // a freed handle is never handed out again

  WriteWav("s.wav", 10, 100);
  const int sound = LoadSoundFile("s.wav", 3, -1);
  const int bad[] = {0, -1, freed, live + 1000, INT_MAX, INT_MIN, sound};
  for (int handle : bad) {
    SCOPED_TRACE(handle);
    EXPECT_NE(DrawImage(0, 0, handle, 0), 0);
    EXPECT_NE(DrawImage(0, 0, handle, 1), 0);
    EXPECT_NE(DrawImageStretched(0, 0, 8, 8, handle, 0), 0);
    EXPECT_NE(FreeImage(handle, 0), 0);
  }
  std::vector<uint32_t> area(8 * 8);
  ASSERT_EQ(TestReadScreenPixels(kBackScreen, 0, 0, 8, 8, area.data()), 0);
  for (uint32_t p : area) EXPECT_EQ(p, kBlack);

  // The live image survived all of that.
  ASSERT_EQ(DrawImage(0, 0, live, 0), 0);
  EXPECT_EQ(Pixel(0, 0), Rgb(1, 200, 3));
  EXPECT_EQ(FreeImage(live, 0), 0);
  EXPECT_NE(FreeImage(live, 0), 0);
}

// A real, decodable picture of w x h white pixels; one bit each keeps the file small.
PngFile WhitePicture(int w, int h) {
  PngFile desc;
  desc.width = w;
  desc.height = h;
  desc.colorType = PNG_COLOR_TYPE_GRAY;
  desc.bitDepth = 1;
  desc.rows.assign(static_cast<size_t>((w + 7) / 8) * h, 0xFF);
  return desc;
}

// The high-water mark of this process's resident memory, in bytes.
long long PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

TEST_F(PlatformTest, UnloadableFilesGiveMinusOneWithoutLargeAllocation) {
  const PngFile good = RgbImage(1, 1, {Rgb(9, 9, 9)});
  WritePng("good.png", good);

  std::vector<uint32_t> many(64 * 64, Rgb(10, 200, 30));
  WritePng("full.png", RgbImage(64, 64, many));
  std::vector<uint8_t> bytes = ReadBytes("full.png");
  bytes.resize(bytes.size() / 2);
  WriteBytes("truncated.png", bytes);
  WriteBytes("empty.png", {});
  WriteBytes("text.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '\n'});
  // Headers that claim more than the file holds.
  WriteOversizedPng("huge.png", 30000, 30000);
  WriteOversizedPng("wide.png", 0x7FFFFFFF, 1);
  // Real pictures just over the limits: one pixel more than 4096 x 4096 in all, each side
  // within a texture's; and one side a pixel longer than a texture's.
  WritePng("overfull.png", WhitePicture(4097, 4096));
  WritePng("overlong.png", WhitePicture(16385, 1));
  fs::create_directory("folder.png");

  const long long peakBefore = PeakResidentBytes();
  const char* names[] = {"missing.png", "empty.png",    "text.png",     "truncated.png",
                         "huge.png",    "wide.png",     "overfull.png", "overlong.png",
                         "folder.png",  ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LoadImageFile(name, 0), -1);
  }
  EXPECT_EQ(LoadImageFile(nullptr, 0), -1);
  // No load asked for more than the largest real image here (64 x 64 x 4 bytes), and the
  // process never held anything near the 64 MB that 4097 x 4096 pixels would take.
  EXPECT_LE(TestLargestPixelRequest(), 64 * 64 * 4);
  EXPECT_LT(PeakResidentBytes() - peakBefore, 16ll << 20);
  EXPECT_GT(LoadImageFile("good.png", 0), 0);
}

TEST_F(PlatformTest, FailedPixelAllocationGivesMinusOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address space limits don't mix with the address sanitizer";
#else
  // 4096 x 4096 is the largest picture taken, so the loader asks for 64 MB; under a tight
  // address space limit that fails and must come back as -1.
  constexpr long long kPixelBytes = 4096ll * 4096 * 4;
  WritePng("big.png", WhitePicture(4096, 4096));
  WritePng("small.png", RgbImage(2, 2, {kWhite, kWhite, kWhite, kWhite}));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(3);
    std::fclose(statm);
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (32u << 20);
    rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(4);
    if (LoadImageFile("big.png", 0) != -1) _exit(1);
    // The refusal came from the failed allocation, not from an earlier check.
    if (TestLargestPixelRequest() != kPixelBytes) _exit(5);
    if (LoadImageFile("small.png", 0) <= 0) _exit(2);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Without the limit the same file loads.
  const int big = LoadImageFile("big.png", 0);
  ASSERT_GT(big, 0);
  ASSERT_EQ(DrawImage(0, 0, big, 0), 0);
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), kWhite);
#endif
}

}  // namespace
}  // namespace platform_test
