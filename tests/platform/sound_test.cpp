// WAV loading and the play buffers, read back from the disk audio driver's file.
#include "tests/platform/platform_test_support.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <set>
#include <thread>

namespace platform_test {
namespace {

void PutLittleEndian32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The click as WriteWav makes it, then as other tools leave it.
TEST_F(PlatformTest, ClickSamplesReachTheAudioOutput) {
  constexpr int kFrames = 4410;
  struct Case {
    const char* name;
    void (*change)(std::vector<uint8_t>* wav);
  };
  const Case cases[] = {
      {"as written", [](std::vector<uint8_t>*) {}},
      // Tag editors append a 128-byte record after the RIFF data. Read as a chunk header it
      // would claim half a gigabyte.
      {"a TAG record after the RIFF data",
       [](std::vector<uint8_t>* wav) {
         std::vector<uint8_t> tag(128, 0);
         const char text[] = "TAGSoft click";
         std::copy(text, text + sizeof text - 1, tag.begin());
         wav->insert(wav->end(), tag.begin(), tag.end());
       }},
      // A last chunk of odd size may end the file without its pad byte.
      {"an odd-sized last chunk without its pad byte",
       [](std::vector<uint8_t>* wav) {
         const uint8_t note[] = {'n', 'o', 't', 'e', 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
         wav->insert(wav->end(), note, note + sizeof note);
         PutLittleEndian32(wav, 4, static_cast<uint32_t>(wav->size() - 8));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndPlatform();
    ASSERT_EQ(StartPlatform(), 0);
    ASSERT_TRUE(TestAudioOpen());
    WriteWav("click.wav", kFrames, 1000);
    std::vector<uint8_t> wav = ReadBytes("click.wav");
    c.change(&wav);
    WriteBytes("click.wav", wav);
    const int click = LoadSoundFile("click.wav", 3, -1);
    ASSERT_GT(click, 0);
    std::error_code error;
    const uintmax_t before = fs::file_size(audioFile_, error);
    ASSERT_EQ(PlaySoundHandle(click, 1, 1), 0);
    WaitForAudio(audioFile_, before, kFrames + 44100 / 5);
    EndPlatform();

    int clickFrames = 0;
    int otherFrames = 0;
    for (const auto& frame : ReadAudioFrames(audioFile_)) {
      if (frame[0] == 1000 && frame[1] == 1000) {
        ++clickFrames;
      } else if (frame[0] != 0 || frame[1] != 0) {
        ++otherFrames;
      }
    }
    EXPECT_EQ(clickFrames, kFrames);
    EXPECT_EQ(otherFrames, 0);
  }
}

TEST_F(PlatformTest, FourthPlayRestartsTheOldestBuffer) {
  ASSERT_TRUE(TestAudioOpen());
  constexpr int kFrames = 44100;  // one second
  constexpr int kLevel = 1000;
  WriteWav("click.wav", kFrames, kLevel);
  const int click = LoadSoundFile("click.wav", 3, -1);
  ASSERT_GT(click, 0);
  std::set<int> channels;
  for (int b = 0; b < 3; ++b) channels.insert(TestSoundBufferChannel(click, b));
  ASSERT_EQ(channels.size(), 3u);
  ASSERT_EQ(channels.count(-1), 0u);

  std::error_code error;
  const uintmax_t before = fs::file_size(audioFile_, error);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(PlaySoundHandle(click, 1, 1), 0);
  for (int channel : channels) EXPECT_EQ(Mix_Playing(channel), 1);
  // Let a third of a second of audio pass, then play again: the first buffer starts over.
  WaitForAudio(audioFile_, before, 44100 / 3);
  ASSERT_EQ(PlaySoundHandle(click, 1, 1), 0);
  EXPECT_EQ(Mix_Playing(-1), 3);
  WaitForAudio(audioFile_, before, 2 * kFrames + 44100 / 5);
  EndPlatform();

  // Three at once, then the restarted one alone for as long as it started late.
  const auto frames = ReadAudioFrames(audioFile_);
  size_t lastTriple = 0;
  int louder = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i][0] == 3 * kLevel) lastTriple = i;
    if (frames[i][0] > 3 * kLevel) ++louder;
  }
  EXPECT_EQ(louder, 0) << "a fourth buffer sounded";
  ASSERT_GT(lastTriple, 0u);
  size_t alone = 0;
  for (size_t i = lastTriple + 1; i < frames.size() && frames[i][0] == kLevel; ++i) ++alone;
  EXPECT_GE(alone, 44100u / 4) << "the oldest buffer didn't start over";
  EXPECT_LE(alone, 44100u) << "it restarted later than it was played";
}

TEST_F(PlatformTest, BadSoundHandlesPlayNothing) {
  const int image = Load("i.png", RgbImage(1, 1, {kWhite}));
  WriteWav("click.wav", 100, 1000);
  WriteBytes("noise.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
  EXPECT_EQ(LoadSoundFile("missing.wav", 3, -1), -1);
  EXPECT_EQ(LoadSoundFile("noise.wav", 3, -1), -1);
  const int bad[] = {0, -1, image, 999999, INT_MIN};
  for (int handle : bad) EXPECT_NE(PlaySoundHandle(handle, 1, 1), 0) << handle;
  EXPECT_EQ(Mix_Playing(-1), 0);
}

// While the window is not active the pump holds the loop and the sounds that are playing
// stand still; once it is active again they go on from where they stood. A close request
// during the hold ends it.
TEST_F(PlatformTest, SoundsPauseWhileTheWindowIsInactive) {
  constexpr int kFrames = 22050;  // half a second
  constexpr int16_t kLevel = 1000;
  constexpr int kHeldFrames = 44100 / 4;
  struct Case {
    const char* name;
    Uint8 leave;
    Uint8 back;
    int pumped;  // what the held PumpMessages returns
  };
  const Case cases[] = {
      {"focus lost, then gained", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, 0},
      {"minimised, then restored", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, 0},
      {"closed while inactive", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_CLOSE, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndPlatform();
    ASSERT_EQ(StartPlatform(), 0);
    ASSERT_TRUE(TestAudioOpen());
    TestFollowFocusEvents();
    WriteWav("click.wav", kFrames, kLevel);
    const int click = LoadSoundFile("click.wav", 3, -1);
    ASSERT_GT(click, 0);
    const int channel = TestSoundBufferChannel(click, 0);
    ASSERT_EQ(PlaySoundHandle(click, 1, 1), 0);
    WaitForAudio(audioFile_, 0, 44100 / 10);  // a part of it has sounded
    ASSERT_EQ(Mix_Playing(channel), 1);
    ASSERT_EQ(Mix_Paused(channel), 0);

    std::atomic<bool> pumped{false};
    bool pausedWhileHeld = false;
    bool heldWhilePaused = false;
    SDL_Event leave = WindowEvent(c.leave);
    SDL_PushEvent(&leave);
    std::thread window([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (Mix_Paused(channel) != 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      // Held until the output has gone on for a quarter second, however busy the machine
      // is: the audio thread may not run at all in a span of our own.
      std::error_code error;
      WaitForAudio(audioFile_, fs::file_size(audioFile_, error), kHeldFrames);
      pausedWhileHeld = Mix_Paused(channel) == 1 && Mix_Playing(channel) == 1;
      heldWhilePaused = !pumped;
      SDL_Event back = WindowEvent(c.back);
      SDL_PushEvent(&back);
    });
    const int result = PumpMessages();
    pumped = true;
    window.join();
    EXPECT_TRUE(pausedWhileHeld) << "the playing sound was not paused";
    EXPECT_TRUE(heldWhilePaused) << "the pump did not hold the loop";
    EXPECT_EQ(result, c.pumped);
    if (c.pumped != 0) {
      EXPECT_EQ(PumpMessages(), -1);
      continue;
    }
    EXPECT_EQ(Mix_Paused(channel), 0) << "not resumed";
    EXPECT_EQ(Mix_Playing(channel), 1);
    // Once all of it has sounded: every sample exactly once, with the hold as a gap of silence.
    std::error_code error;
    WaitForAudio(audioFile_, fs::file_size(audioFile_, error), kFrames + 44100 / 5);
    EndPlatform();
    const auto frames = ReadAudioFrames(audioFile_);
    size_t first = frames.size(), last = 0, sounded = 0, gap = 0, longestGap = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      if (frames[i][0] == kLevel && frames[i][1] == kLevel) {
        if (first == frames.size()) first = i;
        last = i;
        ++sounded;
        if (gap > longestGap) longestGap = gap;
        gap = 0;
      } else if (first != frames.size()) {
        ++gap;
      }
    }
    EXPECT_EQ(sounded, static_cast<size_t>(kFrames));
    EXPECT_EQ(last + 1 - first, sounded + longestGap) << "more than one gap";
    // Less the one buffer that may have been mixed before the pause took hold.
    EXPECT_GE(longestGap, static_cast<size_t>(kHeldFrames - 1024)) << "the sound went on during the hold";
  }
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
    std::fseek(f, static_cast<long>(c.offset), SEEK_SET);
    const uint8_t le[4] = {static_cast<uint8_t>(c.length), static_cast<uint8_t>(c.length >> 8),
                           static_cast<uint8_t>(c.length >> 16), static_cast<uint8_t>(c.length >> 24)};
    std::fwrite(le, 1, 4, f);
    std::fclose(f);
    EXPECT_EQ(LoadSoundFile("bad.wav", 3, -1), -1);
  }
}

}  // namespace
}  // namespace platform_test
