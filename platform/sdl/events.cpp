// Window messages, focus, keyboard and pointer.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/sdl/sdl_state.h"
#include "platform/sdl/sdl_testing.h"

namespace sdlplatform {
namespace {

// Input state shared by all the functions below through Events(). HandleEvent fills it from SDL
// events, and the reading functions and the pump consume it.
struct EventState {
  bool closing = false;
  bool focused = true;  // the window gets focus when shown; offscreen drivers never say
  bool minimised = false;
  // Follows SDL's enter and leave events. While this is false, every position reading is forced
  // outside the client area.
  bool pointerInside = true;
  int mouseX = 0;
  int mouseY = 0;
  // The client size that Inside tests against. In the code shown it is set only by
  // ResetEventState.
  int width = 0;
  int height = 0;
  // Buttons pressed since the last frame began: a click shorter than a frame must still
  // be seen down once. Cleared at the next pump once a reading has reported them.
  int pressedBits = 0;
  // The bits of pressedBits that ReadMouseButtons has already returned. PumpMessages clears only
  // these, so a press that arrives after the frame's reading survives until the next frame.
  int reportedBits = 0;
  // Keys that were already down when the window appeared, by PC scan code. SDL's X11 backend
  // only learns of such a key from its auto-repeat, well after the first frames; cleared once
  // SDL reports the key itself.
  unsigned char heldAtStart[256] = {};
  // Keys pressed since the last frame began, kept like pressedBits so that a tap shorter
  // than a frame is still read down once.
  unsigned char pressedKeys[256] = {};
  // The keys of pressedKeys that FillKeyStates has reported. They are cleared at the next pump in
  // the same way as reportedBits.
  unsigned char reportedKeys[256] = {};
};

EventState& Events() {
  static EventState state;
  return state;
}

bool IsActive() {
  const EventState& ev = Events();
  // alwaysActive overrides both focus and minimising. TestFollowFocusEvents clears it.
  return CurrentRuntime().alwaysActive || (ev.focused && !ev.minimised);
}

bool Inside(int x, int y) {
  const EventState& ev = Events();
  return x >= 0 && y >= 0 && x < ev.width && y < ev.height;
}

// The pointer has left the client area. A position that lies inside would hit buttons
// that the pointer is not over. The system's global reading can be stale (still inside);
// then the last position is pushed across the nearest edge instead.
void PlacePointerOutside() {
  EventState& ev = Events();
  if (!Inside(ev.mouseX, ev.mouseY)) return;  // a real reading from beyond the edge
  SDL_Window* window = CurrentRuntime().window;
  if (window != nullptr) {
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(window, &wx, &wy);
    // The global pointer position minus the window origin. If this already lies outside the client
    // area, it is the fresher reading and is used as it is.
    if (!Inside(gx - wx, gy - wy)) {
      ev.mouseX = gx - wx;
      ev.mouseY = gy - wy;
      return;
    }
  }
  // Fallback: move the pointer just across the nearest edge. With width 1280 and the pointer at x
  // 1275, toRight is 4, the smallest, so x becomes 1280. Ties resolve in the order left, right,
  // top, bottom.
  const int toLeft = ev.mouseX;
  const int toRight = ev.width - 1 - ev.mouseX;
  const int toTop = ev.mouseY;
  const int toBottom = ev.height - 1 - ev.mouseY;
  int nearest = toLeft;
  if (toRight < nearest) nearest = toRight;
  if (toTop < nearest) nearest = toTop;
  if (toBottom < nearest) nearest = toBottom;
  if (nearest == toLeft) {
    ev.mouseX = -1;
  } else if (nearest == toRight) {
    ev.mouseX = ev.width;
  } else if (nearest == toTop) {
    ev.mouseY = -1;
  } else {
    ev.mouseY = ev.height;
  }
}

// SDL scancodes onto PC scan code set 1; keys sent with the E0 prefix get bit 7 set.
unsigned char ScanCodeOf(int code) {
  // Keys with no entry give 0. Slot 0 of the key arrays collects them, and FillKeyStates never
  // reports that slot.
  switch (code) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_1: return 0x02;
    case SDL_SCANCODE_2: return 0x03;
    case SDL_SCANCODE_3: return 0x04;
    case SDL_SCANCODE_4: return 0x05;
    case SDL_SCANCODE_5: return 0x06;
    case SDL_SCANCODE_6: return 0x07;
    case SDL_SCANCODE_7: return 0x08;
    case SDL_SCANCODE_8: return 0x09;
    case SDL_SCANCODE_9: return 0x0A;
    case SDL_SCANCODE_0: return 0x0B;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_Q: return 0x10;
    case SDL_SCANCODE_W: return 0x11;
    case SDL_SCANCODE_E: return 0x12;
    case SDL_SCANCODE_R: return 0x13;
    case SDL_SCANCODE_T: return 0x14;
    case SDL_SCANCODE_Y: return 0x15;
    case SDL_SCANCODE_U: return 0x16;
    case SDL_SCANCODE_I: return 0x17;
    case SDL_SCANCODE_O: return 0x18;
    case SDL_SCANCODE_P: return 0x19;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_A: return 0x1E;
    case SDL_SCANCODE_S: return 0x1F;
    case SDL_SCANCODE_D: return 0x20;
    case SDL_SCANCODE_F: return 0x21;
    case SDL_SCANCODE_G: return 0x22;
    case SDL_SCANCODE_H: return 0x23;
    case SDL_SCANCODE_J: return 0x24;
    case SDL_SCANCODE_K: return 0x25;
    case SDL_SCANCODE_L: return 0x26;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_Z: return 0x2C;
    case SDL_SCANCODE_X: return 0x2D;
    case SDL_SCANCODE_C: return 0x2E;
    case SDL_SCANCODE_V: return 0x2F;
    case SDL_SCANCODE_B: return 0x30;
    case SDL_SCANCODE_N: return 0x31;
    case SDL_SCANCODE_M: return 0x32;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_F1: return 0x3B;
    case SDL_SCANCODE_F2: return 0x3C;
    case SDL_SCANCODE_F3: return 0x3D;
    case SDL_SCANCODE_F4: return 0x3E;
    case SDL_SCANCODE_F5: return 0x3F;
    case SDL_SCANCODE_F6: return 0x40;
    case SDL_SCANCODE_F7: return 0x41;
    case SDL_SCANCODE_F8: return 0x42;
    case SDL_SCANCODE_F9: return 0x43;
    case SDL_SCANCODE_F10: return 0x44;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    // E0-prefixed keys carry bit 7. Keypad Enter, for example, is 0x1C with bit 7 set, which is
    // 0x9C.
    case SDL_SCANCODE_KP_ENTER: return 0x9C;
    case SDL_SCANCODE_RCTRL: return 0x9D;
    case SDL_SCANCODE_KP_DIVIDE: return 0xB5;
    case SDL_SCANCODE_PRINTSCREEN: return 0xB7;
    case SDL_SCANCODE_RALT: return 0xB8;
    case SDL_SCANCODE_PAUSE: return 0xC5;
    case SDL_SCANCODE_HOME: return 0xC7;
    case SDL_SCANCODE_UP: return 0xC8;
    case SDL_SCANCODE_PAGEUP: return 0xC9;
    case SDL_SCANCODE_LEFT: return 0xCB;
    case SDL_SCANCODE_RIGHT: return 0xCD;
    case SDL_SCANCODE_END: return 0xCF;
    case SDL_SCANCODE_DOWN: return 0xD0;
    case SDL_SCANCODE_PAGEDOWN: return 0xD1;
    case SDL_SCANCODE_INSERT: return 0xD2;
    case SDL_SCANCODE_DELETE: return 0xD3;
    case SDL_SCANCODE_LGUI: return 0xDB;
    case SDL_SCANCODE_RGUI: return 0xDC;
    case SDL_SCANCODE_APPLICATION: return 0xDD;
    default: return 0;
  }
}

// X keycodes 9 to 91 are the evdev codes 1 to 83 plus 8, and those equal scan code set 1.
void SeedKeysHeldAtStart() {
  EventState& ev = Events();
  SDL_Window* window = CurrentRuntime().window;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Only the X11 backend is queried. Under any other driver, or with no window, heldAtStart stays
  // empty.
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return;
  char keys[32];
  XQueryKeymap(info.info.x11.display, keys);
  // XQueryKeymap gives one bit per keycode, bit keycode % 8 of byte keycode / 8. Keycode 9, for
  // example, is bit 1 of byte 1 and is stored at heldAtStart[1], which is Escape.
  for (int keycode = 9; keycode <= 91; ++keycode)
    if (keys[keycode / 8] & (1 << (keycode % 8))) ev.heldAtStart[keycode - 8] = 1;
}

void HandleWindowEvent(const SDL_WindowEvent& we) {
  EventState& ev = Events();
  switch (we.event) {
    case SDL_WINDOWEVENT_CLOSE:
      ev.closing = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      ev.focused = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      ev.focused = false;
      // Seeded keys are dropped when focus is lost, so a key released in another window cannot
      // stay down here.
      std::memset(ev.heldAtStart, 0, sizeof ev.heldAtStart);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      ev.minimised = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      ev.minimised = false;
      break;
    case SDL_WINDOWEVENT_ENTER:
      ev.pointerInside = true;
      break;
    case SDL_WINDOWEVENT_LEAVE:
      ev.pointerInside = false;
      PlacePointerOutside();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      RepaintWindow();
      break;
    default:
      break;
  }
}

void HandleEvent(const SDL_Event& event) {
  EventState& ev = Events();
  switch (event.type) {
    case SDL_QUIT:
      ev.closing = true;
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
      // A real event for a key replaces its seeded state. The press is also latched so that a tap
      // between two frames is still seen.
      ev.heldAtStart[ScanCodeOf(event.key.keysym.scancode)] = 0;
      ev.pressedKeys[ScanCodeOf(event.key.keysym.scancode)] = 1;
      break;
    case SDL_KEYUP:
      // A key-up leaves pressedKeys alone, so a tap that begins and ends within one frame still
      // reads down once.
      ev.heldAtStart[ScanCodeOf(event.key.keysym.scancode)] = 0;
      break;
    case SDL_MOUSEBUTTONDOWN:
      // Only presses are latched. Releases come from SDL's live button state in ReadMouseButtons.
      if (event.button.button == SDL_BUTTON_LEFT) ev.pressedBits |= kMouseLeft;
      if (event.button.button == SDL_BUTTON_RIGHT) ev.pressedBits |= kMouseRight;
      if (event.button.button == SDL_BUTTON_MIDDLE) ev.pressedBits |= kMouseMiddle;
      break;
    case SDL_MOUSEMOTION:
      ev.mouseX = event.motion.x;
      ev.mouseY = event.motion.y;
      // A motion reported while the pointer is flagged outside must not land on a button inside
      // the window.
      if (!ev.pointerInside) PlacePointerOutside();
      break;
    default:
      break;
  }
}

}  // namespace

void ResetEventState(int windowWidth, int windowHeight) {
  EventState& ev = Events();
  // Starts from the member defaults, so latches and seeded keys left from an earlier window are
  // gone.
  ev = EventState();
  ev.width = windowWidth;
  ev.height = windowHeight;
  SDL_Window* window = CurrentRuntime().window;
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  if (window != nullptr) SDL_GetWindowPosition(window, &wx, &wy);
  // The starting position is the global pointer minus the window origin. With no window, the
  // origin stays at 0, 0.
  ev.mouseX = gx - wx;
  ev.mouseY = gy - wy;
  ev.pointerInside = Inside(ev.mouseX, ev.mouseY);
  SeedKeysHeldAtStart();
}

void ProcessPendingEvents() {
  // Nothing is polled until the runtime is marked started.
  if (!CurrentRuntime().started) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
}

// Returns false once the window is closing. While inactive it pauses sounds and blocks in
// SDL_WaitEvent, handling each event until activity returns or a close arrives. A wait error also
// ends the wait, and sounds are then resumed.
bool WaitWhileInactive() {
  EventState& ev = Events();
  if (ev.closing) return false;
  if (IsActive()) return true;
  PauseSounds();
  while (!IsActive() && !ev.closing) {
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) break;
    HandleEvent(event);
  }
  ResumeSounds();
  return !ev.closing;
}

}  // namespace sdlplatform

using namespace sdlplatform;

namespace {


// Merges three sources: SDL's live keyboard state, the keys seeded at start, and the latched
// presses. Latched keys are marked as reported so that the next PumpMessages clears them.
void FillKeyStates(unsigned char keyStates[256]) {
  std::memset(keyStates, 0, 256);
  int count = 0;
  const Uint8* sdlKeys = SDL_GetKeyboardState(&count);
  for (int code = 0; code < count; ++code) {
    if (sdlKeys[code] == 0) continue;
    const unsigned char pc = ScanCodeOf(code);
    if (pc != 0) keyStates[pc] = 1;
  }
  EventState& ev = Events();
  for (int pc = 1; pc < 256; ++pc) {
    if (ev.heldAtStart[pc]) keyStates[pc] = 1;
    if (ev.pressedKeys[pc]) {
      keyStates[pc] = 1;
      ev.reportedKeys[pc] = 1;
    }
  }
}

// Keyboard readings keep the loop held while the window is inactive, as the pump does.
bool RefreshInput() {
  if (!CurrentRuntime().started) return false;
  ProcessPendingEvents();
  // The result is ignored, so a reading still goes ahead on a closing window. Only PumpMessages
  // reports the close, as -1.
  WaitWhileInactive();
  return true;
}

}  // namespace

int PumpMessages() {
  if (!CurrentRuntime().started) return -1;
  EventState& ev = Events();
  // Clears only the latches already handed out before draining new events. A click read in this
  // frame is cleared here, while one that arrived after the reading stays for the next frame.
  ev.pressedBits &= ~ev.reportedBits;
  ev.reportedBits = 0;
  // Key latches are cleared the same way. reportedKeys is reset for all 256 codes.
  for (int pc = 0; pc < 256; ++pc) {
    if (ev.reportedKeys[pc]) ev.pressedKeys[pc] = 0;
    ev.reportedKeys[pc] = 0;
  }
  ProcessPendingEvents();
  return WaitWhileInactive() ? 0 : -1;
}

int ReadAllKeys(unsigned char keyStates[256]) {
  // Returns -1 for a null buffer or before the runtime has started, and 0 otherwise.
  if (keyStates == nullptr || !RefreshInput()) return -1;
  FillKeyStates(keyStates);
  return 0;
}

int IsKeyDown(int keyCode) {
  // Codes outside 1 to 255, and any call before the runtime has started, read as up.
  if (keyCode <= 0 || keyCode > 255 || !RefreshInput()) return 0;
  unsigned char keyStates[256];
  FillKeyStates(keyStates);
  return keyStates[keyCode] != 0 ? 1 : 0;
}

int ReadMousePosition(int* x, int* y) {
  if (!CurrentRuntime().started) return -1;
  ProcessPendingEvents();
  EventState& ev = Events();
  // The check is repeated on every read so that a stale inside position never reaches the caller.
  if (!ev.pointerInside) PlacePointerOutside();
  if (x != nullptr) *x = ev.mouseX;
  if (y != nullptr) *y = ev.mouseY;
  return 0;
}

int ReadMouseButtons() {
  if (!CurrentRuntime().started) return 0;
  ProcessPendingEvents();
  // Combines SDL's live state with the latched presses, so a button that goes down and up within
  // one frame still reads down once.
  const Uint32 sdlButtons = SDL_GetMouseState(nullptr, nullptr);
  int buttons = 0;
  if ((sdlButtons & SDL_BUTTON_LMASK) != 0) buttons |= kMouseLeft;
  if ((sdlButtons & SDL_BUTTON_RMASK) != 0) buttons |= kMouseRight;
  if ((sdlButtons & SDL_BUTTON_MMASK) != 0) buttons |= kMouseMiddle;
  EventState& ev = Events();
  buttons |= ev.pressedBits;
  // Marks what was returned so that PumpMessages clears it.
  ev.reportedBits |= ev.pressedBits;
  return buttons;
}

int TestScanCodeOf(int sdlScancode) { return ScanCodeOf(sdlScancode); }

// Clears alwaysActive so that IsActive follows focus and minimising events.
void TestFollowFocusEvents() { CurrentRuntime().alwaysActive = false; }
