// Window messages, keys, the pointer and time.
#include "tests/platform/platform_test_support.h"

#include <cstring>
#include <set>

namespace platform_test {
namespace {

TEST_F(PlatformTest, PumpReportsClosingForGood) {
  // A quit event needs only its type set, so a zeroed event built in place is enough.
  const SDL_Event closers[] = {[] {
                                 SDL_Event e{};
                                 e.type = SDL_QUIT;
                                 return e;
                               }(),
                               WindowEvent(SDL_WINDOWEVENT_CLOSE)};
  for (const SDL_Event& closer : closers) {
    SCOPED_TRACE(closer.type);
    // Restart the platform for each closer, because a close reported by an earlier case would
    // otherwise still be in force and the first pump here could not return 0.
    EndPlatform();
    ASSERT_EQ(StartPlatform(), 0);
    EXPECT_EQ(PumpMessages(), 0);
    // Offscreen windows never get focus: losing it must not hold the loop.
    SDL_Event lost = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_PushEvent(&lost);
    EXPECT_EQ(PumpMessages(), 0);
    // The push goes through a non-const copy, leaving the const table entry untouched.
    SDL_Event copy = closer;
    SDL_PushEvent(&copy);
    EXPECT_EQ(PumpMessages(), -1);
    // A second pump with nothing queued still gives -1, so once closing is seen it stays reported
    // on every later call.
    EXPECT_EQ(PumpMessages(), -1);
  }
}

TEST_F(PlatformTest, PointerOutsideTheWindowReadsOutside) {
  struct Case {
    int x, y;
  };
  // These points lie just inside each edge and in both extreme corners, so a reading clamped or
  // shifted by one pixel would fail the equality checks.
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
    // The sentinel -7 lies outside the window, so if ReadMousePosition wrote nothing, the equality
    // checks would fail.
    int x = -7, y = -7;
    ReadMousePosition(&x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);

    SDL_Event leave = WindowEvent(SDL_WINDOWEVENT_LEAVE);
    SDL_PushEvent(&leave);
    ReadMousePosition(&x, &y);
    // After leaving, the reading must lie off the window even though the last motion was inside
    // it; x and y still hold the inside values, so a read that did nothing fails here.
    EXPECT_TRUE(x < 0 || y < 0 || x >= kWidth || y >= kHeight) << x << "," << y;
  }
  // While a button holds the pointer, positions beyond the edge come through unclamped.
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  // Both coordinates are outside the window: x before the left edge, y below the bottom. They must
  // be read back exactly as sent.
  motion.motion.x = -50;
  motion.motion.y = 900;
  SDL_PushEvent(&motion);
  int x = 0, y = 0;
  ReadMousePosition(&x, &y);
  EXPECT_EQ(x, -50);
  EXPECT_EQ(y, 900);
}

// A click that goes down and up between two frames is still seen down in one frame.
TEST_F(PlatformTest, AClickShorterThanAFrameIsSeenDownForOneFrame) {
  struct Case {
    Uint8 button;
    int bit;
  };
  // Each SDL button maps to the bit ReadMouseButtons reports for it; only one button is pressed
  // per case, so the whole mask equals that bit.
  const Case cases[] = {{SDL_BUTTON_LEFT, kMouseLeft}, {SDL_BUTTON_RIGHT, kMouseRight},
                        {SDL_BUTTON_MIDDLE, kMouseMiddle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    // Pump first so nothing from the previous case is still pending, then confirm no button reads
    // as down.
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(ReadMouseButtons(), 0);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = c.button;
    down.button.state = SDL_PRESSED;
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    // Down and up are both queued before a single pump, so the release arrives in the same frame
    // as the press.
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
    ASSERT_EQ(PumpMessages(), 0);
    // Both readings of the frame see it, so a right click survives the left test.
    EXPECT_EQ(ReadMouseButtons(), c.bit);
    EXPECT_EQ(ReadMouseButtons(), c.bit);
    // A pump with no new events must clear the press, so one click never reads as down across two
    // frames.
    ASSERT_EQ(PumpMessages(), 0);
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
  unsigned char keys[256];
  ASSERT_EQ(ReadAllKeys(keys), 0);
  EXPECT_EQ(keys[kKeyEscape], 1);
  EXPECT_EQ(IsKeyDown(kKeyEscape), 1);
  ASSERT_EQ(PumpMessages(), 0);
  ASSERT_EQ(ReadAllKeys(keys), 0);
  EXPECT_EQ(keys[kKeyEscape], 0);
  EXPECT_EQ(IsKeyDown(kKeyEscape), 0);
}

TEST_F(PlatformTest, KeysAreNumberedByPcScanCode) {
  unsigned char keys[256];
  // Fill with 0xAA so any entry ReadAllKeys leaves unwritten shows as non-zero.
  std::memset(keys, 0xAA, sizeof keys);
  ASSERT_EQ(ReadAllKeys(keys), 0);
  for (unsigned char k : keys) ASSERT_EQ(k, 0);  // nothing is held down here
  EXPECT_EQ(IsKeyDown(kKeyEscape), 0);
  // Key numbers outside 0 to 255 read as up rather than as an error.
  EXPECT_EQ(IsKeyDown(-1), 0);
  EXPECT_EQ(IsKeyDown(256), 0);
  EXPECT_NE(ReadAllKeys(nullptr), 0);

  struct Case {
    SDL_Scancode sdl;
    int pc;
  };
  // In this table each extended key is its base key's code plus 0x80: keypad Enter 0x9C against
  // Return 0x1C, right Ctrl 0x9D.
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
  // Scan every SDL scancode; 0 means unmapped and is skipped. Each mapped code must be unique and
  // below 256 to index the 256-entry key array.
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
  EXPECT_LT(first, 5000);
  Sleep(30);
  const int second = MillisecondCount();
  // A floor of 29 rather than 30 allows one millisecond of rounding between the two readings; the
  // 5000 ceiling catches a count running in the wrong unit.
  EXPECT_GE(second - first, 29);
  EXPECT_LT(second - first, 5000);
}

}  // namespace
}  // namespace platform_test
