/*
 * Gives the platform tests their shared helpers and fixture: it builds PNG files from plain
 * descriptions and writes them with libpng, writes and reads 16-bit stereo audio, and waits for
 * the disk audio file to grow. PlatformTest gives each case its own scratch folder as the working
 * directory, with the disk audio file inside it. SetUp sets the title and screen mode and, when
 * startPlatform_ is set, starts the platform and clears the targets. Pixel and Row read the screen
 * back. TearDown ends the platform, restores the working directory and deletes the folder.
 */
#include "tests/platform/platform_test_support.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "tests/support/scratch.h"

namespace platform_test {

// Compares only bits 0 to 23, one byte per channel, and allows a difference of 1 per channel; the
// top byte is ignored. For example, 0x102030 is near 0x112031, but not near 0x122030, whose top
// channel differs by 2.
bool Near(uint32_t actual, uint32_t expected) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (a - e > 1 || e - a > 1) return false;
  }
  return true;
}

// %06X pads to at least six digits, and a full 32-bit value needs only eight, so the buffer always
// fits.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", value);
  return text;
}

void WritePng(const std::string& path, const PngFile& desc) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any error after this point; FAIL() then returns from this void
  // function after the cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    FAIL() << "libpng could not write " << path;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, desc.width, desc.height, desc.bitDepth, desc.colorType,
               desc.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A gamma of 0 writes no gAMA chunk.
  if (desc.gamma != 0) png_set_gAMA(png, info, desc.gamma);
  if (desc.srgb) png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  std::vector<png_color> palette;
  for (const auto& c : desc.palette) palette.push_back(png_color{c[0], c[1], c[2]});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!desc.paletteAlpha.empty()) {
    png_set_tRNS(png, info, desc.paletteAlpha.data(), static_cast<int>(desc.paletteAlpha.size()),
                 nullptr);
  }
  // A negative transparentGrey writes no grey tRNS chunk.
  if (desc.transparentGrey >= 0) {
    png_color_16 grey{};
    grey.gray = static_cast<png_uint_16>(desc.transparentGrey);
    png_set_tRNS(png, info, nullptr, 0, &grey);
  }
  png_write_info(png, info);
  // For Adam7, libpng reports the number of passes, and every pass is fed all rows again, from
  // which it takes the pixels that pass needs.
  const int passes = desc.interlaced ? png_set_interlace_handling(png) : 1;
  // rows holds height rows of equal size back to back, so its size must divide by height; a 2x2
  // RGB image has 12 bytes, giving 6 per row.
  const size_t rowBytes = desc.rows.size() / desc.height;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < desc.height; ++y) png_write_row(png, desc.rows.data() + y * rowBytes);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Each 0xRRGGBB value becomes three bytes in row order; colour type and bit depth stay at
// PngFile's defaults.
PngFile RgbImage(int width, int height, const std::vector<uint32_t>& pixels) {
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

// Makes a single row whose width is the pixel count; the height stays at PngFile's default.
PngFile RgbaImage(const std::vector<std::array<uint8_t, 4>>& pixels) {
  PngFile desc;
  desc.width = static_cast<int>(pixels.size());
  desc.colorType = PNG_COLOR_TYPE_RGBA;
  for (const auto& p : pixels) desc.rows.insert(desc.rows.end(), p.begin(), p.end());
  return desc;
}

// Splits each value into a high byte followed by a low byte, the byte order of 16-bit PNG samples.
std::vector<uint8_t> Words16(const std::vector<int>& values) {
  std::vector<uint8_t> bytes;
  for (int v : values) {
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    bytes.push_back(static_cast<uint8_t>(v));
  }
  return bytes;
}

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes a 44-byte PCM header for 44100 Hz, stereo, 16-bit audio, with every sample set to level;
// 100 frames give 400 data bytes and a RIFF size of 436.
void WriteWav(const std::string& path, int frames, int16_t level) {
  std::vector<uint8_t> bytes;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  };
  const uint32_t dataBytes = static_cast<uint32_t>(frames) * 4;
  bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
  put32(36 + dataBytes);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);
  put16(2);
  put32(44100);
  put32(44100 * 4);
  put16(4);
  put16(16);
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  put32(dataBytes);
  for (int i = 0; i < frames * 2; ++i) put16(static_cast<uint16_t>(level));
  WriteBytes(path, bytes);
}

// Reads the file as headerless, interleaved little-endian stereo frames of 4 bytes each; a
// trailing partial frame is dropped.
std::vector<std::array<int16_t, 2>> ReadAudioFrames(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  std::vector<std::array<int16_t, 2>> frames(bytes.size() / 4);
  for (size_t i = 0; i < frames.size(); ++i) {
    for (int c = 0; c < 2; ++c) {
      const uint8_t* p = bytes.data() + i * 4 + c * 2;
      frames[i][c] = static_cast<int16_t>(p[0] | (p[1] << 8));
    }
  }
  return frames;
}

// Waits until the file holds frames more 4-byte frames past byte offset from; from=400 and
// frames=100 wait for 800 bytes. After 20 s the assertion fails and returns.
void WaitForAudio(const std::string& path, uintmax_t from, uintmax_t frames) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::error_code error;
  while (fs::file_size(path, error) < from + frames * 4) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the disk audio stopped growing";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Only the type and the window event code are set; every other field is zero.
SDL_Event WindowEvent(Uint8 which) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = which;
  return event;
}

// The working directory and SDL_DISKAUDIOFILE are set before StartPlatform, so relative image
// names and the audio driver's output land in this case's folder. The pid keeps titles distinct
// between processes.
void PlatformTest::SetUp() {
  folder_ = scratch::MakeDir("tintora_platform");
  ASSERT_NE(folder_, "") << "no scratch folder in " << scratch::Root() << ": " << std::strerror(errno);
  previous_ = fs::current_path();
  fs::current_path(folder_);
  audioFile_ = folder_ + "/audio.raw";
  setenv("SDL_DISKAUDIOFILE", audioFile_.c_str(), 1);
  title_ = "tintora-platform-test-" + std::to_string(getpid());
  SetWindowTitle(title_.c_str());
  SetLogFileEnabled(0);
  SetScreenMode(kWidth, kHeight, 32, 60);
  ChangeWindowMode(1);
  if (startPlatform_) {
    ASSERT_EQ(StartPlatform(), 0);
    ClearTarget();
    SelectDrawTarget(kBackScreen);
    ClearTarget();
  }
}

void PlatformTest::TearDown() {
  EndPlatform();  // harmless when a test ended it already
  // The old directory is restored first so that the folder being removed is not the current one.
  fs::current_path(previous_);
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

uint32_t PlatformTest::Pixel(int x, int y, int screen) {
  // If the read fails, the marker value is returned and the expectation records the failure.
  uint32_t value = 0xDEADBEEF;
  EXPECT_EQ(TestReadScreenPixels(screen, x, y, 1, 1, &value), 0) << x << "," << y;
  return value;
}

std::vector<uint32_t> PlatformTest::Row(int x, int y, int count) {
  std::vector<uint32_t> values(count, 0xDEADBEEF);
  EXPECT_EQ(TestReadScreenPixels(kBackScreen, x, y, count, 1, values.data()), 0);
  return values;
}

// The name is relative to the scratch folder, which SetUp made the working directory.
int PlatformTest::Load(const std::string& name, const PngFile& desc) {
  WritePng(name, desc);
  return LoadImageFile(name.c_str(), 0);
}

void PlatformTest::WhiteBackground() {
  // The image is loaded once per fixture and reused; a handle of 0 means it has not been loaded
  // yet.
  if (white_ == 0) white_ = Load("white.png", RgbImage(1, 1, {kWhite}));
  ASSERT_GT(white_, 0);
  ASSERT_EQ(DrawImageStretched(0, 0, kWidth, kHeight, white_, 0), 0);
}

}  // namespace platform_test
