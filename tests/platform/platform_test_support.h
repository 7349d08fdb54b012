// What the platform tests share: fixture files written on the spot, pixel and audio readers,
// and a fixture that starts the real platform (offscreen video, audio to a raw file) in a
// fresh temporary working folder.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_testing.h"

namespace platform_test {

namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kAny = 0xFF000000;  // an expected pixel that isn't checked

constexpr uint32_t Rgb(int r, int g, int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

// Blended pixels may differ by one between blitters.
bool Near(uint32_t actual, uint32_t expected);
std::string Hex(uint32_t value);

// ---- Files ---------------------------------------------------------------------------------

struct PngFile {
  int width = 1;
  int height = 1;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  std::vector<uint8_t> rows;                  // packed as the file holds them, row after row
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<uint8_t> paletteAlpha;          // tRNS of a palette image
  int transparentGrey = -1;                   // tRNS of a grey image
  bool interlaced = false;                    // Adam7
  double gamma = 0;                           // gAMA, when not 0
  bool srgb = false;                          // sRGB, with the gAMA and cHRM that go with it
};

void WritePng(const std::string& path, const PngFile& desc);
// 8-bit RGB, one pixel per colour, one row per `width` pixels.
PngFile RgbImage(int width, int height, const std::vector<uint32_t>& pixels);
// 8-bit RGBA pixels given as {r, g, b, a}, in one row.
PngFile RgbaImage(const std::vector<std::array<uint8_t, 4>>& pixels);
// 16-bit samples, big-endian as a PNG holds them.
std::vector<uint8_t> Words16(const std::vector<int>& values);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// 16-bit stereo WAV at 44100 Hz: `frames` frames of the constant `level`.
void WriteWav(const std::string& path, int frames, int16_t level);

// ---- Audio written by the disk driver ------------------------------------------------------

// Audio frames (left, right) written so far.
std::vector<std::array<int16_t, 2>> ReadAudioFrames(const std::string& path);
// Waits until the mixer has written `frames` more audio frames than at `from` bytes.
void WaitForAudio(const std::string& path, uintmax_t from, uintmax_t frames);

SDL_Event WindowEvent(Uint8 which);

// ---- Fixture -------------------------------------------------------------------------------

// A platform started in a fresh temporary working folder, with the back screen as target.
// The title carries the process id so that tests running side by side don't refuse
// each other as a second copy.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  uint32_t Pixel(int x, int y, int screen = kBackScreen);
  std::vector<uint32_t> Row(int x, int y, int count);
  int Load(const std::string& name, const PngFile& desc);
  // Fills the whole back screen with opaque white.
  void WhiteBackground();

  bool startPlatform_ = true;
  std::string folder_;
  std::string audioFile_;
  std::string title_;
  fs::path previous_;
  int white_ = 0;
};

}  // namespace platform_test
