// The SDL platform against real SDL: offscreen video, audio written to a raw file.
// Pixels and samples are read back; every fixture file is written here, tiny.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_testing.h"

namespace fs = std::filesystem;

namespace {

// The back screen size: SetUp passes it to SetScreenMode, and the edge tests read the last column
// and row at kWidth - 1 and kHeight - 1.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
// The high byte is set, so no 24-bit pixel read back can ever equal it by chance.
constexpr uint32_t kAny = 0xFF000000;  // an expected pixel that isn't checked

// Packs channels of 0..255 into 0xRRGGBB, the layout pixels are read back in; for example Rgb(200,
// 100, 50) is 0xC86432.
constexpr uint32_t Rgb(int r, int g, int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

// Blended pixels may differ by one between blitters.
bool Near(uint32_t actual, uint32_t expected) {
  // Checks blue, green and red at shifts 0, 8 and 16 and ignores the top byte; for example
  // 0x7F8000 is near 0x808000 because each channel differs by at most one.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (a - e > 1 || e - a > 1) return false;
  }
  return true;
}

// Six upper-case hex digits for failure messages; the 16-byte buffer also holds the eight digits a
// value with its top byte set prints.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", value);
  return text;
}

// ---- PNG fixtures ---------------------------------------------------------------------------

struct PngFile {
  // The defaults describe a 1x1 8-bit RGB image. Every row in rows must have the same length,
  // since WritePng splits the buffer evenly by height.
  int width = 1;
  int height = 1;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  std::vector<uint8_t> rows;                  // packed as the file holds them, row after row
  // Entries as {r, g, b}; written as a PLTE chunk only when the list is not empty.
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<uint8_t> paletteAlpha;          // tRNS of a palette image
  // -1 writes no grey tRNS; 0 or more names the one grey level that is fully transparent.
  int transparentGrey = -1;                   // tRNS of a grey image
};

// Writes the header, then PLTE, then tRNS, then the rows and the end, which is the order libpng
// needs before png_write_info. Any libpng error jumps back to the setjmp below.
void WritePng(const std::string& path, const PngFile& desc) {
  FILE* file = std::fopen(path.c_str(), "wb");
  // A failed assertion returns from WritePng only; the caller keeps running and finds no file to
  // load.
  ASSERT_NE(file, nullptr) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero when libpng reports an error by jumping here: the structs are freed,
  // the file closed and the test marked failed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    FAIL() << "libpng could not write " << path;
  }
  png_init_io(png, file);
  // No interlacing, so the image can be written with one png_write_row per row, top to bottom.
  png_set_IHDR(png, info, desc.width, desc.height, desc.bitDepth, desc.colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (const auto& c : desc.palette) palette.push_back(png_color{c[0], c[1], c[2]});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  // One alpha byte per palette entry, starting at entry 0; under the PNG rules, entries beyond the
  // list stay opaque.
  if (!desc.paletteAlpha.empty()) {
    png_set_tRNS(png, info, desc.paletteAlpha.data(), static_cast<int>(desc.paletteAlpha.size()),
                 nullptr);
  }
  // For example, greyTrns sets 90, so every grey pixel of value 90 becomes fully transparent.
  if (desc.transparentGrey >= 0) {
    png_color_16 grey{};
    grey.gray = static_cast<png_uint_16>(desc.transparentGrey);
    png_set_tRNS(png, info, nullptr, 0, &grey);
  }
  png_write_info(png, info);
  // The row length comes from the total size: for grey1, one byte for 1 row; for grey16, 4 bytes,
  // two pixels of two bytes.
  const size_t rowBytes = desc.rows.size() / desc.height;
  for (int y = 0; y < desc.height; ++y) {
    png_write_row(png, desc.rows.data() + y * rowBytes);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// 8-bit RGB, one pixel per colour, one row per `width` pixels.
PngFile RgbImage(int width, int height, const std::vector<uint32_t>& pixels) {
  // Each pixel adds three bytes, red from bits 16-23, green from bits 8-15 and blue from bits 0-7.
  // The pixel count is taken to be width x height.
  PngFile desc;
  desc.width = width;
  desc.height = height;
  for (uint32_t p : pixels) {
    desc.rows.push_back(static_cast<uint8_t>(p >> 16));
    desc.rows.push_back(static_cast<uint8_t>(p >> 8));
    desc.rows.push_back(static_cast<uint8_t>(p));
  }
  return desc;
}

// 8-bit RGBA pixels given as {r, g, b, a}.
PngFile RgbaImage(const std::vector<std::array<uint8_t, 4>>& pixels) {
  // All pixels go into a single row, as wide as the list.
  PngFile desc;
  desc.width = static_cast<int>(pixels.size());
  desc.colorType = PNG_COLOR_TYPE_RGBA;
  for (const auto& p : pixels) desc.rows.insert(desc.rows.end(), p.begin(), p.end());
  return desc;
}

// Big-endian, as PNG stores 16-bit samples: for example 200 * 257 = 51400 = 0xC8C8 gives C8 C8,
// which scales back to 200 at 8 bits.
std::vector<uint8_t> Words16(const std::vector<int>& values) {
  std::vector<uint8_t> bytes;
  for (int v : values) {
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    bytes.push_back(static_cast<uint8_t>(v));
  }
  return bytes;
}

// Computes the CRC-32 that PNG chunks carry, bit by bit, starting from all ones and inverting at
// the end. The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
// polynomial is applied without a branch.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Reads the whole file. When the file can't be opened, the stream fails and the result is empty.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncates any earlier file; an empty vector leaves an empty file.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A valid 1x1 PNG whose header then claims width x height: the pixel data can't fill it.
void WriteOversizedPng(const std::string& path, uint32_t width, uint32_t height) {
  // In the PNG written here, the 8-byte signature is followed by the IHDR length at 8, its type at
  // 12, width at 16, height at 20, and its CRC at 29..32, hence at least 33 bytes.
  WritePng(path, RgbImage(1, 1, {Rgb(1, 2, 3)}));
  std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_GE(bytes.size(), 33u);
  const uint32_t values[2] = {width, height};
  for (int i = 0; i < 2; ++i) {
    // Big-endian, most significant byte first; for example 4097 becomes 00 00 10 01.
    for (int b = 0; b < 4; ++b) bytes[16 + i * 4 + b] = static_cast<uint8_t>(values[i] >> (24 - 8 * b));
  }
  // The CRC covers the 4 type bytes and the 13 data bytes of IHDR from offset 12. Without
  // rewriting it, the reader would reject the chunk as damaged before it ever acted on the new
  // size.
  const uint32_t crc = Crc32(bytes.data() + 12, 17);  // chunk type and data of IHDR
  for (int b = 0; b < 4; ++b) bytes[29 + b] = static_cast<uint8_t>(crc >> (24 - 8 * b));
  WriteBytes(path, bytes);
}

// 16-bit stereo WAV at 44100 Hz: `frames` frames of the constant `level`.
void WriteWav(const std::string& path, int frames, int16_t level) {
  std::vector<uint8_t> bytes;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  };
  // Four bytes per frame, two 16-bit channels; for example 100 frames give 400 data bytes and a
  // 444-byte file.
  const uint32_t dataBytes = static_cast<uint32_t>(frames) * 4;
  bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk with its header
  // (24) and the data header (8), which is 36, plus the samples.
  put32(36 + dataBytes);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // A 16-byte fmt chunk: format 1 (PCM), 2 channels, 44100 frames a second, 44100 * 4 bytes a
  // second, 4 bytes per frame, 16 bits per sample.
  put32(16);
  put16(1);
  put16(2);
  put32(44100);
  put32(44100 * 4);
  put16(4);
  put16(16);
  // In this layout the fmt length sits at offset 16 and the data length at offset 40, the two
  // fields the damaged-header test overwrites.
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  put32(dataBytes);
  // The same little-endian level goes to both channels of every frame; a negative level is written
  // in two's complement through the cast.
  for (int i = 0; i < frames * 2; ++i) put16(static_cast<uint16_t>(level));
  WriteBytes(path, bytes);
}

// ---- Fixture --------------------------------------------------------------------------------

// A platform started in a fresh temporary working folder, with the back screen as target.
// The title carries the process id so that tests running side by side don't refuse
// each other as a second copy.
class PlatformTest : public ::testing::Test {
 protected:
  // The temporary folder becomes the working folder, so every fixture file and relative path lands
  // there. The disk audio file and the window settings are set before StartPlatform, because the
  // start reads them.
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the path of the folder it
    // created.
    char pattern[] = "/tmp/tintora_platform_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(folder_);
    audioFile_ = folder_ + "/audio.raw";
    // SDL's disk audio driver writes the mixed output to this file, and the sound tests read it
    // back with ReadAudioFrames.
    setenv("SDL_DISKAUDIOFILE", audioFile_.c_str(), 1);
    title_ = "tintora-platform-test-" + std::to_string(getpid());
    SetWindowTitle(title_.c_str());
    SetLogFileEnabled(0);
    SetScreenMode(kWidth, kHeight, 32, 60);
    ChangeWindowMode(1);
    // PlatformStartTest sets this to false in its constructor, which runs before SetUp, so those
    // tests call StartPlatform themselves.
    if (startPlatform_) {
      ASSERT_EQ(StartPlatform(), 0);
      // Clears whatever target is current at start, then selects the back screen and clears it
      // too, so every test begins on black.
      ClearTarget();
      SelectDrawTarget(kBackScreen);
      ClearTarget();
    }
  }

  void TearDown() override {
    EndPlatform();  // harmless when a test ended it already
    // Leaves the folder before removing it; errors from removal are ignored so that cleanup never
    // fails a test.
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // 0xDEADBEEF stays in place if the read fails, and the EXPECT then reports the coordinates.
  uint32_t Pixel(int x, int y, int screen = kBackScreen) {
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(TestReadScreenPixels(screen, x, y, 1, 1, &value), 0) << x << "," << y;
    return value;
  }

  // Reads count pixels of one row of the back screen, going right from (x, y).
  std::vector<uint32_t> Row(int x, int y, int count) {
    std::vector<uint32_t> values(count, 0xDEADBEEF);
    EXPECT_EQ(TestReadScreenPixels(kBackScreen, x, y, count, 1, values.data()), 0);
    return values;
  }

  // Writes the file and loads it with flag 0, returning the handle, or -1 when the load fails.
  int Load(const std::string& name, const PngFile& desc) {
    WritePng(name, desc);
    return LoadImageFile(name.c_str(), 0);
  }

  // Fills the whole back screen with opaque white.
  void WhiteBackground() {
    // Loaded once per test and reused, with 0 meaning not yet loaded; the 1x1 white image is
    // stretched over the whole screen with flag 0, so it covers everything.
    if (white_ == 0) white_ = Load("white.png", RgbImage(1, 1, {kWhite}));
    ASSERT_GT(white_, 0);
    ASSERT_EQ(DrawImageStretched(0, 0, kWidth, kHeight, white_, 0), 0);
  }

  // Read in SetUp; only the constructor of a derived fixture can change it in time.
  bool startPlatform_ = true;
  std::string folder_;
  std::string audioFile_;
  std::string title_;
  fs::path previous_;
  int white_ = 0;
};

// ---- Decoding and the transparency flag ------------------------------------------------------

struct DecodeCase {
  const char* name;
  PngFile file;
  std::vector<uint32_t> opaque;     // drawn with flag 0 on black
  std::vector<uint32_t> overWhite;  // drawn with flag 1 on white
};

// Each case gives the expected row for two draws. Flag 0 on black shows the pixels as decoded.
// Flag 1 on white leaves out pure black in images without alpha, so it shows white, while images
// with alpha blend by alpha and draw black as black. kAny marks alpha pixels whose flag-0 result
// is not checked.
std::vector<DecodeCase> DecodeCases() {
  // Half-transparent (200, 100, 50) over white as (c * 128 + 255 * 127) / 255 per channel: red
  // 57985 / 255 = 227, green 177, blue 152.
  const uint32_t halfOverWhite = Rgb((200 * 128 + 255 * 127) / 255, (100 * 128 + 255 * 127) / 255,
                                     (50 * 128 + 255 * 127) / 255);
  // (90 * 128 + 255 * 127) / 255 = 43905 / 255 = 172.
  const uint32_t greyHalfOverWhite = Rgb(172, 172, 172);  // 90 at alpha 128 over 255
  std::vector<DecodeCase> cases;

  PngFile grey;
  grey.width = 3;
  grey.colorType = PNG_COLOR_TYPE_GRAY;
  // Pixel 0 is pure black, so flag 1 leaves it out and the white shows.
  grey.rows = {0, 200, 90};
  cases.push_back({"grey 8-bit: black left out", grey, {kBlack, Rgb(200, 200, 200), Rgb(90, 90, 90)},
                   {kWhite, Rgb(200, 200, 200), Rgb(90, 90, 90)}});

  PngFile grey1;
  grey1.width = 2;
  grey1.colorType = PNG_COLOR_TYPE_GRAY;
  grey1.bitDepth = 1;
  grey1.rows = {0x40};  // bits 0, 1
  // Grey 1 at 1-bit depth decodes to 255, so pixel 1 is white under both flags.
  cases.push_back({"grey 1-bit", grey1, {kBlack, kWhite}, {kWhite, kWhite}});

  PngFile greyTrns = grey;
  // tRNS gives the image alpha: grey 90 becomes transparent and lets the white through, while
  // black is now drawn as black.
  greyTrns.transparentGrey = 90;
  cases.push_back({"grey 8-bit with tRNS: has alpha, black stays", greyTrns,
                   {kBlack, Rgb(200, 200, 200), kAny}, {kBlack, Rgb(200, 200, 200), kWhite}});

  PngFile greyAlpha;
  greyAlpha.width = 4;
  greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  // Pairs of grey and alpha: (0, 255), (200, 255), (90, 0), (90, 128).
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

  // Two 4-bit indices per byte, high nibble first: 0x01 holds 0 and 1, 0x20 holds 2 and a pad
  // nibble, so WritePng sees 2 bytes per row.
  PngFile palette4 = palette;
  palette4.bitDepth = 4;
  palette4.rows = {0x01, 0x20};  // indices 0, 1, 2
  cases.push_back({"palette 4-bit", palette4, {kBlack, Rgb(10, 20, 30), Rgb(200, 100, 50)},
                   {kWhite, Rgb(10, 20, 30), Rgb(200, 100, 50)}});

  PngFile paletteTrns = palette;
  // Entry 2 is fully transparent, which turns this into an alpha image, so index 0 stays black
  // under flag 1.
  paletteTrns.paletteAlpha = {255, 255, 0};
  cases.push_back({"palette with tRNS", paletteTrns, {kBlack, Rgb(10, 20, 30), kAny},
                   {kBlack, Rgb(10, 20, 30), kWhite}});

  // Only 000000 is left out: 000001 is drawn as itself under flag 1.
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
  // Pixel 2 has alpha 0, so its red value of 200 never shows over the white.
  rgba16.rows = Words16({0, 0, 0, 65535, 10 * 257, 20 * 257, 30 * 257, 65535, 200 * 257, 0, 0, 0});
  cases.push_back({"RGBA 16-bit", rgba16, {kBlack, Rgb(10, 20, 30), kAny},
                   {kBlack, Rgb(10, 20, 30), kWhite}});
  return cases;
}

TEST_F(PlatformTest, DecodesEveryColourTypeAndDrawsByTransparencyFlag) {
  int index = 0;
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file name, so no load can find an earlier case's file.
    const int handle = Load("case" + std::to_string(index++) + ".png", c.file);
    ASSERT_GT(handle, 0);
    const int width = static_cast<int>(c.opaque.size());

    ClearTarget();
    // Flag 0 on a cleared screen: the row must match the decoded colours, apart from kAny.
    ASSERT_EQ(DrawImage(10, 5, handle, 0), 0);
    std::vector<uint32_t> row = Row(10, 5, width);
    for (int x = 0; x < width; ++x) {
      if (c.opaque[x] == kAny) continue;
      EXPECT_TRUE(Near(row[x], c.opaque[x])) << "flag 0, pixel " << x << ": " << Hex(row[x]);
    }

    // Flag 1 on white, where left-out and transparent pixels show white.
    WhiteBackground();
    ASSERT_EQ(DrawImage(10, 5, handle, 1), 0);
    row = Row(10, 5, width);
    for (int x = 0; x < width; ++x) {
      EXPECT_TRUE(Near(row[x], c.overWhite[x])) << "flag 1, pixel " << x << ": " << Hex(row[x]);
    }
    // Nothing beyond the image's own extent.
    EXPECT_EQ(Pixel(10 + width, 5), kWhite);
    // The image is one row high, so the row below must still be white.
    EXPECT_EQ(Pixel(10, 6), kWhite);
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
  // An alpha-0 pixel is still copied under flag 0; its exact value is not checked, only that the
  // white is gone.
  EXPECT_NE(row[2], kWhite);
}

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
  // Each case is a requested tint and the tint after clamping to 0..255: -5 becomes 0, 300 and 256
  // become 255, -1000 becomes 0.
  const Case cases[] = {
      {255, 255, 255, 255, 255, 255}, {128, 64, 0, 128, 64, 0},   {-5, 300, 128, 0, 255, 128},
      {0, 0, 0, 0, 0, 0},             {-1000, 256, 255, 0, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
    // Each channel is scaled by tint / 255 with integer division; for example tint (128, 64, 0)
    // gives 200 * 128 / 255 = 100, 100 * 64 / 255 = 25 and 0, so Rgb(100, 25, 0).
    const uint32_t tinted = Rgb(200 * c.er / 255, 100 * c.eg / 255, 50 * c.eb / 255);
    const int a = 128;
    // The tinted colour is blended at alpha 128 over white; at tint 0 every channel is 255 * 127 /
    // 255 = 127, so half the white still shows.
    const uint32_t halfOverWhite =
        Rgb((200 * c.er / 255 * a + 255 * (255 - a)) / 255, (100 * c.eg / 255 * a + 255 * (255 - a)) / 255,
            (50 * c.eb / 255 * a + 255 * (255 - a)) / 255);

    WhiteBackground();
    // The tint holds for every draw until it is set again. It is reset before the reads so that
    // the next case's WhiteBackground is drawn untinted.
    SetDrawTint(c.r, c.g, c.b);
    DrawImage(0, 0, plain, 1);
    // Row 1 is drawn with flag 0, so its black pixel is copied as black.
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

// Writes a w x h grid of SourceColour in row order and returns the handle from a flag-0 load, or
// -1.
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
  // Each case is the source width and height, then the target rectangle from (x1, y1) to (x2, y2),
  // with x2 and y2 excluded.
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
    // The scan goes one pixel past each side, so a draw that spills outside its rectangle fails;
    // negative coordinates are skipped for the case at the corner.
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
      // Drawn at (-2, -1), so screen columns 0..1 show source columns 2..3 and screen rows 0..2
      // show source rows 1..3.
      const bool shown = x < 2 && y < 3;
      EXPECT_EQ(Pixel(x, y), shown ? SourceColour(x + 2, y + 1) : kBlack) << x << "," << y;
    }
  }
  // Bottom-right: only the top-left 2x2 shows.
  ClearTarget();
  // Only columns and rows kWidth - 2 and kHeight - 2 onward are on screen, so the source pixels
  // (0, 0) to (1, 1) land there.
  ASSERT_EQ(DrawImage(kWidth - 2, kHeight - 2, handle, 0), 0);
  EXPECT_EQ(Pixel(kWidth - 2, kHeight - 2), SourceColour(0, 0));
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), SourceColour(1, 1));
  EXPECT_EQ(Pixel(kWidth - 3, kHeight - 1), kBlack);

  // Stretched over the top-left corner: 3x3 to 9x9 at (-4,-4), blocks of 3.
  const int small = LoadGrid(this, "grid3.png", 3, 3);
  ClearTarget();
  // 3x3 stretched over the 9 pixels from -4 to 5, so each source pixel covers 3 target pixels and
  // screen x maps to (x + 4) / 3; for example x = 0 gives source 1 and x = 2 gives source 2.
  ASSERT_EQ(DrawImageStretched(-4, -4, 5, 5, small, 1), 0);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      const uint32_t expected = (x < 5 && y < 5) ? SourceColour((x + 4) / 3, (y + 4) / 3) : kBlack;
      EXPECT_EQ(Pixel(x, y), expected) << x << "," << y;
    }
  }
  // And over the bottom-right corner.
  ClearTarget();
  // The same 9x9 stretch starting 4 pixels before each far edge: only its first 4 diagonal pixels
  // are on screen, and d maps to source d / 3.
  ASSERT_EQ(DrawImageStretched(kWidth - 4, kHeight - 4, kWidth + 5, kHeight + 5, small, 1), 0);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(Pixel(kWidth - 4 + d, kHeight - 4 + d), SourceColour(d / 3, d / 3)) << d;
  }

  // Wholly outside: nothing anywhere, and no harm.
  ClearTarget();
  // Offsets near INT_MIN and INT_MAX, where adding the image size can pass the int range. Return
  // values are not checked here, only that no pixel lands.
  const int outside[][2] = {{kWidth, 0}, {0, kHeight}, {-4, -4}, {-4, 100}, {100000, -100000},
                            {INT_MIN + 8, INT_MAX - 8}};
  for (const auto& p : outside) DrawImage(p[0], p[1], handle, 1);
  DrawImageStretched(kWidth, kHeight, kWidth + 50, kHeight + 50, handle, 1);
  // The width INT_MAX - INT_MIN doesn't fit in an int; the test expects this draw to leave the
  // screen untouched as well.
  DrawImageStretched(INT_MIN, INT_MIN, INT_MAX, INT_MAX, handle, 1);
  std::vector<uint32_t> corners = {Pixel(0, 0), Pixel(kWidth - 1, 0), Pixel(0, kHeight - 1),
                                   Pixel(kWidth - 1, kHeight - 1)};
  // Only the four corners are read after all these draws.
  for (uint32_t c : corners) EXPECT_EQ(c, kBlack);
}

TEST_F(PlatformTest, EmptyOrInvertedStretchDrawsNothing) {
  const int handle = LoadGrid(this, "grid.png", 2, 2);
  ASSERT_GT(handle, 0);
  // The rectangles have zero width, zero height, x2 before x1, and y2 before y1; all lie inside
  // the 40x40 area read back.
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
  // Filled with a non-black value, so any pixel the read fails to write shows up as a failure.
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
  // The blended case: (200, 100, 50) at alpha 128 over the cleared black gives 25600 / 255 = 100,
  // 50 and 25. If the white were still there, it would come through instead.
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
    // The grid stretched over the whole screen leaves the centre at some grid colour, so only the
    // corners are checked.
    if (c.centre != kAny) {
      EXPECT_TRUE(Near(centre, c.centre)) << Hex(centre);
    }
    // These corners lie outside the part draws, so they show whether the clear took effect there.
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
      // The colour varies with position: red 2x, green 2y, blue 200. x and y stay below 100, so
      // each value fits in a byte.
      desc.rows.insert(desc.rows.end(), {static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2),
                                         200, static_cast<uint8_t>(alphaAt(x, y))});
    }
  }
  const int handle = Load("sparse.png", desc);
  ASSERT_GT(handle, 0);
  // Origins placing the image wholly inside, cut by the top-left edge, and cut by the bottom-right
  // edge.
  const int at[][2] = {{300, 200}, {-45, -35}, {kWidth - 60, kHeight - 50}};
  for (const auto& origin : at) {
    SCOPED_TRACE(std::to_string(origin[0]) + "," + std::to_string(origin[1]));
    WhiteBackground();
    // Halving green makes every piece show whether it received the tint.
    SetDrawTint(255, 128, 255);
    ASSERT_EQ(DrawImage(origin[0], origin[1], handle, 1), 0);
    SetDrawTint(255, 255, 255);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const int sx = origin[0] + x, sy = origin[1] + y;
        if (sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight) continue;
        const int a = alphaAt(x, y);
        // Green is tinted first with truncation, then blended as (c * a + 255 * (255 - a)) / 255;
        // for example the corner pixel (99, 99) at alpha 128 has red (198 * 128 + 255 * 127) / 255
        // = 226.
        const int r = x * 2, g = y * 2 * 128 / 255, b = 200;
        const uint32_t expected = Rgb((r * a + 255 * (255 - a)) / 255, (g * a + 255 * (255 - a)) / 255,
                                      (b * a + 255 * (255 - a)) / 255);
        const uint32_t actual = Pixel(sx, sy);
        // Alpha-0 pixels must stay exactly white, whether their piece was skipped or drawn.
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
  // (kWidth, kHeight) lies one past the window's screen, so reading it must fail.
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
  // An expose event makes the window repaint. After the pump it must still show the last presented
  // frame, not the cleared back screen.
  SDL_PushEvent(&exposed);
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(Pixel(640, 360, kFrontScreen), kWhite);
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
  // The list includes a sound handle, so image calls must refuse handles of the other kind; if the
  // sound failed to load, that entry is -1, which is refused too.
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
  // Not one of the refused calls may have drawn anything.
  for (uint32_t p : area) EXPECT_EQ(p, kBlack);

  // The live image survived all of that.
  ASSERT_EQ(DrawImage(0, 0, live, 0), 0);
  EXPECT_EQ(Pixel(0, 0), Rgb(1, 200, 3));
  EXPECT_EQ(FreeImage(live, 0), 0);
  // A second free of the same handle is refused.
  EXPECT_NE(FreeImage(live, 0), 0);
}

TEST_F(PlatformTest, UnloadableFilesGiveMinusOneWithoutLargeAllocation) {
  const PngFile good = RgbImage(1, 1, {Rgb(9, 9, 9)});
  WritePng("good.png", good);

  std::vector<uint32_t> many(64 * 64, Rgb(10, 200, 30));
  WritePng("full.png", RgbImage(64, 64, many));
  std::vector<uint8_t> bytes = ReadBytes("full.png");
  // Keeping only the first half gives a file that begins as a valid PNG whose image data stops
  // partway.
  bytes.resize(bytes.size() / 2);
  WriteBytes("truncated.png", bytes);
  WriteBytes("empty.png", {});
  WriteBytes("text.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '\n'});
  WriteOversizedPng("huge.png", 30000, 30000);
  WriteOversizedPng("wide.png", 0x7FFFFFFF, 1);
  WriteOversizedPng("overfull.png", 4097, 4096);  // each side fits a texture, the total doesn't
  // A folder whose name ends in .png must fail like a missing file.
  fs::create_directory("folder.png");

  const char* names[] = {"missing.png", "empty.png", "text.png",   "truncated.png",
                         "huge.png",    "wide.png",  "overfull.png", "folder.png", ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LoadImageFile(name, 0), -1);
  }
  EXPECT_EQ(LoadImageFile(nullptr, 0), -1);
  // No load asked for more than the largest real image here (64 x 64 x 4 bytes).
  EXPECT_LE(TestLargestPixelRequest(), 64 * 64 * 4);
  EXPECT_GT(LoadImageFile("good.png", 0), 0);
}

TEST_F(PlatformTest, FailedPixelAllocationGivesMinusOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address space limits don't mix with the address sanitizer";
#else
  // 4096 x 4096 is the largest picture taken, so the loader asks for 64 MB; under a tight
  // address space limit that fails and must come back as -1.
  WriteOversizedPng("big.png", 4096, 4096);
  WritePng("small.png", RgbImage(2, 2, {kWhite, kWhite, kWhite, kWhite}));
  // The fork confines the address space limit to the child. Its exit code reports the outcome: 3
  // and 4 are setup failures, 1 means the big image loaded, and 2 means the small one failed.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(3);
    std::fclose(statm);
    // The first field of statm is the process size in pages. The limit is that size plus 32 MB,
    // below the 4096 * 4096 * 4 = 64 MB the big load asks for, yet enough for a 2x2 image.
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (32u << 20);
    rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(4);
    // _exit ends the child without running the test framework's shutdown in the copied process.
    if (LoadImageFile("big.png", 0) != -1) _exit(1);
    if (LoadImageFile("small.png", 0) <= 0) _exit(2);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_GE(TestLargestPixelRequest(), 0);
#endif
}

// ---- Paths ----------------------------------------------------------------------------------

TEST_F(PlatformTest, CataloguePathsMapOntoFilesWhateverTheirCase) {
  // Each path is written with backslashes and in some letter case, and the drawn pixel shows which
  // file it reached. pick.png and PICK.png both exist, so an exact-case match must win.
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
  // Cases marked kBlack must give -1. The others are drawn alone on a cleared screen, compared by
  // their single pixel, and freed.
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

// ---- Sound ----------------------------------------------------------------------------------

// Audio frames (left, right) written by the disk driver so far.
std::vector<std::array<int16_t, 2>> ReadAudioFrames(const std::string& path) {
  // Four bytes per frame, left then right, each 16-bit little-endian; a partial frame at the end
  // is dropped.
  const std::vector<uint8_t> bytes = ReadBytes(path);
  std::vector<std::array<int16_t, 2>> frames(bytes.size() / 4);
  for (size_t i = 0; i < frames.size(); ++i) {
    for (int c = 0; c < 2; ++c) {
      const uint8_t* p = bytes.data() + i * 4 + c * 2;
      // The two bytes are combined as an int, then narrowed: for example E8 03 gives 1000, and 18
      // FC gives 0xFC18, which is -1000.
      frames[i][c] = static_cast<int16_t>(p[0] | (p[1] << 8));
    }
  }
  return frames;
}

// Waits until the mixer has written `frames` more audio frames than at `from` bytes.
void WaitForAudio(const std::string& path, uintmax_t from, uintmax_t frames) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::error_code error;
  // Counts 4 bytes per frame, the layout ReadAudioFrames reads; the loop polls every 5 ms until
  // the 20-second deadline.
  while (fs::file_size(path, error) < from + frames * 4) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the disk audio stopped growing";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST_F(PlatformTest, ClickSamplesReachTheAudioOutput) {
  ASSERT_TRUE(TestAudioOpen());
  constexpr int kFrames = 4410;
  WriteWav("click.wav", kFrames, 1000);
  const int click = LoadSoundFile("click.wav", 3, -1);
  ASSERT_GT(click, 0);
  std::error_code error;
  const uintmax_t before = fs::file_size(audioFile_, error);
  ASSERT_EQ(PlaySoundHandle(click, 1, 1), 0);
  // Waits for the click plus a fifth of a second (8820 frames), so the whole click has been
  // written before the platform ends.
  WaitForAudio(audioFile_, before, kFrames + 44100 / 5);
  EndPlatform();

  int clickFrames = 0;
  int otherFrames = 0;
  for (const auto& frame : ReadAudioFrames(audioFile_)) {
    // Only frames of exactly 1000 on both sides count as the click at full volume; any other
    // non-silent frame means the samples were changed on the way.
    if (frame[0] == 1000 && frame[1] == 1000) {
      ++clickFrames;
    } else if (frame[0] != 0 || frame[1] != 0) {
      ++otherFrames;
    }
  }
  // Every frame of the click must arrive exactly once.
  EXPECT_EQ(clickFrames, kFrames);
  EXPECT_EQ(otherFrames, 0);
}

TEST_F(PlatformTest, FourthPlayRestartsTheOldestBuffer) {
  ASSERT_TRUE(TestAudioOpen());
  constexpr int kFrames = 44100;  // one second
  constexpr int kLevel = 1000;
  WriteWav("click.wav", kFrames, kLevel);
  const int click = LoadSoundFile("click.wav", 3, -1);
  ASSERT_GT(click, 0);
  std::set<int> channels;
  // Loading with 3 gives three buffers. Each must sit on its own mixer channel, and none may lack
  // a channel (-1).
  for (int b = 0; b < 3; ++b) channels.insert(TestSoundBufferChannel(click, b));
  ASSERT_EQ(channels.size(), 3u);
  ASSERT_EQ(channels.count(-1), 0u);

  std::error_code error;
  const uintmax_t before = fs::file_size(audioFile_, error);
  // Three plays take all three buffers, so all three channels must be playing.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(PlaySoundHandle(click, 1, 1), 0);
  for (int channel : channels) EXPECT_EQ(Mix_Playing(channel), 1);
  // Let a third of a second of audio pass, then play again: the first buffer starts over.
  WaitForAudio(audioFile_, before, 44100 / 3);
  // A fourth play while all three buffers are busy.
  ASSERT_EQ(PlaySoundHandle(click, 1, 1), 0);
  // Still three channels: the oldest buffer restarts rather than a fourth one sounding.
  EXPECT_EQ(Mix_Playing(-1), 3);
  // Two seconds of frames plus a fifth: long enough for the restarted buffer, about a third of a
  // second late, to finish.
  WaitForAudio(audioFile_, before, 2 * kFrames + 44100 / 5);
  EndPlatform();

  // Three at once, then the restarted one alone for as long as it started late.
  const auto frames = ReadAudioFrames(audioFile_);
  size_t lastTriple = 0;
  int louder = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    // Three buffers at level 1000 sum to 3000 where they overlap; anything louder could only come
    // from a fourth buffer.
    if (frames[i][0] == 3 * kLevel) lastTriple = i;
    if (frames[i][0] > 3 * kLevel) ++louder;
  }
  EXPECT_EQ(louder, 0) << "a fourth buffer sounded";
  ASSERT_GT(lastTriple, 0u);
  size_t alone = 0;
  // After the last triple frame, the restarted buffer plays alone at 1000 for about as long as it
  // started late, roughly a third of a second, so the bounds are a quarter second and one second.
  for (size_t i = lastTriple + 1; i < frames.size() && frames[i][0] == kLevel; ++i) ++alone;
  EXPECT_GE(alone, 44100u / 4) << "the oldest buffer didn't start over";
  EXPECT_LE(alone, 44100u) << "it restarted later than it was played";
}

TEST_F(PlatformTest, BadSoundHandlesPlayNothing) {
  const int image = Load("i.png", RgbImage(1, 1, {kWhite}));
  WriteWav("click.wav", 100, 1000);
  // "RIFF" followed by three stray bytes, far too short for any header.
  WriteBytes("noise.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
  EXPECT_EQ(LoadSoundFile("missing.wav", 3, -1), -1);
  EXPECT_EQ(LoadSoundFile("noise.wav", 3, -1), -1);
  // An image handle and handles never handed out must all be refused, and none may start a
  // channel.
  const int bad[] = {0, -1, image, 999999, INT_MIN};
  for (int handle : bad) EXPECT_NE(PlaySoundHandle(handle, 1, 1), 0) << handle;
  // -1 counts every mixer channel that is playing.
  EXPECT_EQ(Mix_Playing(-1), 0);
}

// A damaged header must not make the mixer reserve what the chunk claims.
TEST_F(PlatformTest, WavWhoseChunksClaimMoreThanTheFileIsRefused) {
  WriteWav("good.wav", 100, 1000);
  EXPECT_GT(LoadSoundFile("good.wav", 3, -1), 0);
  struct Case {
    const char* name;
    size_t offset;  // of a little-endian length field in WriteWav's layout
    uint32_t length;
  };
  // The 100-frame file has 400 data bytes, so 401 overruns it by one; the other two claim nearly 4
  // GB.
  const Case cases[] = {
      {"data claims 4 GB", 40, 0xFFFFFFC0u},
      {"data one byte past the end", 40, 401},
      {"fmt claims 4 GB", 16, 0xFFFFFFF0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWav("bad.wav", 100, 1000);
    std::FILE* f = std::fopen("bad.wav", "r+b");
    ASSERT_NE(f, nullptr);
    // Overwrites the field in place, so the file keeps its length while the header claims more.
    std::fseek(f, static_cast<long>(c.offset), SEEK_SET);
    const uint8_t le[4] = {static_cast<uint8_t>(c.length), static_cast<uint8_t>(c.length >> 8),
                           static_cast<uint8_t>(c.length >> 16), static_cast<uint8_t>(c.length >> 24)};
    std::fwrite(le, 1, 4, f);
    std::fclose(f);
    EXPECT_EQ(LoadSoundFile("bad.wav", 3, -1), -1);
  }
}

// ---- Lifecycle ------------------------------------------------------------------------------

class PlatformStartTest : public PlatformTest {
 protected:
  // Runs before SetUp, so SetUp leaves the platform stopped for these tests.
  PlatformStartTest() { startPlatform_ = false; }

  // Binds the platform's abstract name the way a running copy holds it; -1 when taken.
  static int BindInstanceName() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = TestInstanceName();
    // An abstract Linux socket name begins with a NUL byte, already zeroed by the {}
    // initialisation, and the name follows it. Binding alone reserves the name, and closing the
    // descriptor releases it.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The length counts the leading NUL and the name with no terminator, so only the exact byte
    // sequence collides; for example a 30-byte name gives 2 + 1 + 30 = 33 on Linux.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
};

TEST_F(PlatformStartTest, SecondCopyIsRefusedBeforeAnythingElse) {
  // The name is the user's and the display's, then the title.
  const std::string name = TestInstanceName();
  // rfind(prefix, 0) == 0 checks that the name starts with the prefix.
  EXPECT_EQ(name.rfind("uid " + std::to_string(geteuid()) + " display ", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - title_.size()), title_) << name;
  const int other = BindInstanceName();
  ASSERT_GE(other, 0);
  // While the test holds the name, the start must fail, before SDL is initialised and before any
  // file is written to the empty working folder.
  EXPECT_LT(StartPlatform(), 0);
  EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL was touched before the refusal";
  EXPECT_TRUE(fs::is_empty(".")) << "a file was written";
  // Closing the descriptor frees the name, as the other copy exiting would.
  close(other);

  // Once the other copy is gone the platform starts, and holds the name while it runs.
  ASSERT_EQ(StartPlatform(), 0);
  // -1 here shows that the running platform holds the name.
  EXPECT_EQ(BindInstanceName(), -1);
  EXPECT_LT(StartPlatform(), 0);  // started already
  ASSERT_EQ(EndPlatform(), 0);
  const int again = BindInstanceName();
  EXPECT_GE(again, 0) << "the name was not released";
  close(again);
}

TEST_F(PlatformStartTest, MissingDisplayFailsAtOnceWithoutFallback) {
  const char* oldDriver = std::getenv("SDL_VIDEODRIVER");
  const std::string keepDriver = oldDriver != nullptr ? oldDriver : "";
  const char* oldDisplay = std::getenv("DISPLAY");
  const std::string keepDisplay = oldDisplay != nullptr ? oldDisplay : "";
  // Naming the x11 driver stops SDL from choosing any other video driver, so the start can't
  // succeed offscreen.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", ":7391", 1);
  const auto started = std::chrono::steady_clock::now();
  const int result = StartPlatform();
  const auto took = std::chrono::steady_clock::now() - started;
  setenv("SDL_VIDEODRIVER", keepDriver.c_str(), 1);
  // DISPLAY is put back, or unset when it was unset before, so later tests see the environment
  // they started with.
  if (oldDisplay != nullptr) {
    setenv("DISPLAY", keepDisplay.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  EXPECT_LT(result, 0);
  // The failure must come within five seconds.
  EXPECT_LT(took, std::chrono::seconds(5));
  const int name = BindInstanceName();
  EXPECT_GE(name, 0) << "a failed start kept the name";
  close(name);
  EXPECT_EQ(StartPlatform(), 0);  // and nothing was left behind that blocks the next start
}

TEST_F(PlatformStartTest, MissingSoundDeviceLeavesThePlatformSilent) {
  // An audio driver SDL doesn't know; the variable is set back to disk straight after, so the
  // later tests can produce audio.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const int result = StartPlatform();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  ASSERT_EQ(result, 0);
  // The start succeeds without audio. After that, sound loads give -1 and every play is refused.
  EXPECT_FALSE(TestAudioOpen());
  WriteWav("click.wav", 100, 1000);
  const int click = LoadSoundFile("click.wav", 3, -1);
  EXPECT_EQ(click, -1);
  EXPECT_NE(PlaySoundHandle(click, 1, 1), 0);
  EXPECT_NE(PlaySoundHandle(1, 1, 1), 0);
  // Images still work, and pausing around an inactive window is harmless.
  WritePng("i.png", RgbImage(1, 1, {kWhite}));
  // Images still load without audio.
  EXPECT_GT(LoadImageFile("i.png", 0), 0);
  EXPECT_EQ(PumpMessages(), 0);
}

// ---- Messages, keys, pointer, time ----------------------------------------------------------

SDL_Event WindowEvent(Uint8 which) {
  // Builds a window event of the given kind; the other fields stay zeroed.
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = which;
  return event;
}

TEST_F(PlatformTest, PumpReportsClosingForGood) {
  // Both a quit event and a window close must end the loop. The platform is restarted for each so
  // the first case can't leak into the second.
  const SDL_Event closers[] = {[] {
                                 SDL_Event e{};
                                 e.type = SDL_QUIT;
                                 return e;
                               }(),
                               WindowEvent(SDL_WINDOWEVENT_CLOSE)};
  for (const SDL_Event& closer : closers) {
    SCOPED_TRACE(closer.type);
    EndPlatform();
    ASSERT_EQ(StartPlatform(), 0);
    EXPECT_EQ(PumpMessages(), 0);
    // Offscreen windows never get focus: losing it must not hold the loop.
    SDL_Event lost = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_PushEvent(&lost);
    EXPECT_EQ(PumpMessages(), 0);
    SDL_Event copy = closer;
    SDL_PushEvent(&copy);
    EXPECT_EQ(PumpMessages(), -1);
    // The second pump also gives -1, so closing stays reported once seen.
    EXPECT_EQ(PumpMessages(), -1);
  }
}

TEST_F(PlatformTest, PointerOutsideTheWindowReadsOutside) {
  struct Case {
    int x, y;
  };
  // Points beside each edge and both corners of the 1280x720 client area.
  const Case lastInside[] = {{1270, 360}, {3, 300}, {640, 2}, {640, 715}, {0, 0}, {1279, 719}};
  for (const Case& c : lastInside) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    SDL_Event enter = WindowEvent(SDL_WINDOWEVENT_ENTER);
    SDL_PushEvent(&enter);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = c.x;
    motion.motion.y = c.y;
    SDL_PushEvent(&motion);
    int x = -7, y = -7;
    // Reads back exactly the position the last motion event gave.
    ReadMousePosition(&x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);

    SDL_Event leave = WindowEvent(SDL_WINDOWEVENT_LEAVE);
    SDL_PushEvent(&leave);
    ReadMousePosition(&x, &y);
    // After the pointer leaves, at least one coordinate must lie outside the client area.
    EXPECT_TRUE(x < 0 || y < 0 || x >= kWidth || y >= kHeight) << x << "," << y;
  }
  // While a button holds the pointer, positions beyond the edge come through unclamped.
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = -50;
  motion.motion.y = 900;
  SDL_PushEvent(&motion);
  int x = 0, y = 0;
  ReadMousePosition(&x, &y);
  // Coordinates beyond the client area come back as given, not clamped to it.
  EXPECT_EQ(x, -50);
  EXPECT_EQ(y, 900);
}

// A click that goes down and up between two frames is still seen down in one frame.
TEST_F(PlatformTest, AClickShorterThanAFrameIsSeenDownForOneFrame) {
  struct Case {
    Uint8 button;
    int bit;
  };
  // Each SDL button paired with the platform's bit for it.
  const Case cases[] = {{SDL_BUTTON_LEFT, kMouseLeft}, {SDL_BUTTON_RIGHT, kMouseRight},
                        {SDL_BUTTON_MIDDLE, kMouseMiddle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    // A pump with no events pending leaves no button down.
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(ReadMouseButtons(), 0);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = c.button;
    down.button.state = SDL_PRESSED;
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    // Press and release are both queued before the same pump, as happens with a click shorter than
    // a frame.
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
    ASSERT_EQ(PumpMessages(), 0);
    // Both readings of the frame see it, so a right click survives the left test.
    EXPECT_EQ(ReadMouseButtons(), c.bit);
    EXPECT_EQ(ReadMouseButtons(), c.bit);
    ASSERT_EQ(PumpMessages(), 0);
    // The next pump clears the button, so one click is never read as two presses.
    EXPECT_EQ(ReadMouseButtons(), 0) << "one click is one press";
  }
}

// An Escape tapped between two frames is still read down by that frame, then up again.
TEST_F(PlatformTest, AKeyTapShorterThanAFrameIsSeenDownForOneFrame) {
  ASSERT_EQ(PumpMessages(), 0);
  EXPECT_EQ(IsKeyDown(kKeyEscape), 0);
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.state = SDL_PRESSED;
  down.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  SDL_Event up = down;
  up.type = SDL_KEYUP;
  up.key.state = SDL_RELEASED;
  SDL_PushEvent(&down);
  SDL_PushEvent(&up);
  ASSERT_EQ(PumpMessages(), 0);
  // One byte per key, indexed by PC scan code.
  unsigned char keys[256];
  ASSERT_EQ(ReadAllKeys(keys), 0);
  // The pump that saw both press and release still reports Escape down.
  EXPECT_EQ(keys[kKeyEscape], 1);
  EXPECT_EQ(IsKeyDown(kKeyEscape), 1);
  ASSERT_EQ(PumpMessages(), 0);
  ASSERT_EQ(ReadAllKeys(keys), 0);
  // The next pump reports it up.
  EXPECT_EQ(keys[kKeyEscape], 0);
  EXPECT_EQ(IsKeyDown(kKeyEscape), 0);
}

TEST_F(PlatformTest, KeysAreNumberedByPcScanCode) {
  unsigned char keys[256];
  // 0xAA in every byte shows any key the read leaves unwritten.
  std::memset(keys, 0xAA, sizeof keys);
  ASSERT_EQ(ReadAllKeys(keys), 0);
  for (unsigned char k : keys) ASSERT_EQ(k, 0);  // nothing is held down here
  EXPECT_EQ(IsKeyDown(kKeyEscape), 0);
  // Indexes outside 0..255 read as not down.
  EXPECT_EQ(IsKeyDown(-1), 0);
  EXPECT_EQ(IsKeyDown(256), 0);
  // A null buffer is refused.
  EXPECT_NE(ReadAllKeys(nullptr), 0);

  struct Case {
    SDL_Scancode sdl;
    int pc;
  };
  // Keys from the extended set take their base code plus 0x80; for example keypad Enter is
  // Return's 0x1C plus 0x80, which is 0x9C. Unknown maps to 0, meaning no key.
  const Case cases[] = {{SDL_SCANCODE_ESCAPE, kKeyEscape}, {SDL_SCANCODE_1, 0x02},
                        {SDL_SCANCODE_Q, 0x10},            {SDL_SCANCODE_RETURN, 0x1C},
                        {SDL_SCANCODE_A, 0x1E},            {SDL_SCANCODE_LSHIFT, 0x2A},
                        {SDL_SCANCODE_SPACE, 0x39},        {SDL_SCANCODE_F1, 0x3B},
                        {SDL_SCANCODE_F12, 0x58},          {SDL_SCANCODE_KP_ENTER, 0x9C},
                        {SDL_SCANCODE_RCTRL, 0x9D},        {SDL_SCANCODE_UP, 0xC8},
                        {SDL_SCANCODE_DELETE, 0xD3},       {SDL_SCANCODE_UNKNOWN, 0}};
  for (const Case& c : cases) EXPECT_EQ(TestScanCodeOf(c.sdl), c.pc) << c.sdl;
  // No two keys share a number.
  std::set<int> seen;
  // Every SDL scan code is checked. Those that map to 0 are skipped; the rest must be unique and
  // below 256, so each fits the keys array.
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    const int pc = TestScanCodeOf(code);
    if (pc == 0) continue;
    EXPECT_TRUE(seen.insert(pc).second) << "scan code " << pc << " twice";
    EXPECT_LT(pc, 256);
  }
}

TEST_F(PlatformTest, MillisecondsCountFromTheStart) {
  const int first = MillisecondCount();
  EXPECT_GE(first, 0);
  // The count starts with the platform, so early in a test it is small.
  EXPECT_LT(first, 5000);
  Sleep(30);
  const int second = MillisecondCount();
  // At least 29 after a 30 ms sleep, allowing one millisecond of rounding.
  EXPECT_GE(second - first, 29);
  EXPECT_LT(second - first, 5000);
}

}  // namespace
