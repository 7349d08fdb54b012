/*
 * Stands in for the platform layer in tests: each platform call appends a record of its name,
 * integer arguments and optional text to fake::calls, and the input calls answer from the scripted
 * frame that the latest PumpMessages selected. Script loads the frames and PumpMessages steps
 * through them, returning -1 once they run out. The millisecond clock moves only when Sleep or
 * PresentFrame is called. Image and sound loads share one handle counter, and images also keep
 * their path and a live flag that draws and frees consult.
 */
#include "tests/support/fake_platform.h"

#include <sys/stat.h>

#include <map>

#include "platform/platform.h"

namespace fake {

Config config;
std::vector<Call> calls;
// Starts at config.clockStart after Reset; only Sleep and PresentFrame (by config.presentCostMs)
// advance it.
int clock;

namespace {

std::vector<FrameInput> script;
int pumpCount = 0;
// -1 until the first PumpMessages, so input read before any pump gets the default frame.
int currentFrame = -1;
int buttonReadsThisFrame = 0;
// One counter for images and sounds, so a handle is never handed out twice between Resets,
// whichever kind it names.
int nextHandle = 1;
// Entries stay after FreeImage, so the free's record and PathOf still give the path; only
// liveImages loses the handle.
std::map<int, std::string> imagePaths;
std::set<int> liveImages;

// Before the first pump or past the script's end this returns a default FrameInput: mouse at
// (-100,-100), no buttons, no Escape, key reads succeed.
const FrameInput& Frame() {
  static const FrameInput none;
  if (currentFrame < 0 || currentFrame >= static_cast<int>(script.size())) return none;
  return script[currentFrame];
}

// Returns 0 so the one-line platform wrappers below report success.
int Record(const char* op, std::vector<int> args = {}, std::string text = {}) {
  calls.push_back({op, std::move(args), std::move(text)});
  return 0;
}

}  // namespace

void Reset() {
  calls.clear();
  script.clear();
  pumpCount = 0;
  currentFrame = -1;
  buttonReadsThisFrame = 0;
  nextHandle = 1;
  imagePaths.clear();
  liveImages.clear();
  // config is left as the test set it; only the clock is taken from it here.
  clock = config.clockStart;
}

// Restarts frame counting but keeps the call record, handles and clock, so consecutive Frames
// calls in a test add to one record.
void Script(const std::vector<FrameInput>& frames) {
  script = frames;
  pumpCount = 0;
  currentFrame = -1;
}

std::string PathOf(int handle) {
  auto it = imagePaths.find(handle);
  return it == imagePaths.end() ? std::string() : it->second;
}

bool IsLive(int handle) { return liveImages.count(handle) != 0; }

std::vector<Call> CallsOf(std::initializer_list<const char*> ops) {
  std::vector<Call> out;
  for (const Call& c : calls)
    for (const char* op : ops)
      if (c.op == op) out.push_back(c);
  return out;
}

int CountOf(const char* op) { return static_cast<int>(CallsOf({op}).size()); }

}  // namespace fake

using fake::Record;

int SetWindowTitle(const char* title) { return Record("SetWindowTitle", {}, title); }
int SetLogFileEnabled(int enabled) { return Record("SetLogFileEnabled", {enabled}); }
int SetScreenMode(int w, int h, int bits, int hz) { return Record("SetScreenMode", {w, h, bits, hz}); }
int ChangeWindowMode(int windowed) { return Record("ChangeWindowMode", {windowed}); }
int StartPlatform() {
  Record("StartPlatform");
  return fake::config.startResult;
}
// Records the size of the state file as the platform ends (-1: no regular file of that name),
// so tests can tell whether the save came first.
int EndPlatform() {
  struct stat st;
  const bool present = stat("SAVEDATA.DAT", &st) == 0 && S_ISREG(st.st_mode);
  return Record("EndPlatform", {present ? static_cast<int>(st.st_size) : -1});
}
int SelectDrawTarget(int screen) { return Record("SelectDrawTarget", {screen}); }
int ClearTarget() { return Record("ClearTarget"); }

// The pump count becomes the frame index. With a two-frame script the first and second pumps
// return 0 and select frames 0 and 1; the third selects index 2 and returns -1, which the loop
// takes as the window closing.
int PumpMessages() {
  Record("PumpMessages");
  fake::currentFrame = fake::pumpCount++;
  // Lets the first ReadMouseButtons of each frame return the frame's first reading.
  fake::buttonReadsThisFrame = 0;
  return fake::currentFrame < static_cast<int>(fake::script.size()) ? 0 : -1;
}

int ReadAllKeys(unsigned char keyStates[256]) {
  Record("ReadAllKeys");
  const fake::FrameInput& f = fake::Frame();
  // The table is cleared before the failure check, so a failed read still leaves every key up.
  for (int i = 0; i < 256; ++i) keyStates[i] = 0;
  if (f.keyReadFails) return -1;
  keyStates[kKeyEscape] = f.escapeAtStart ? 1 : 0;
  return 0;
}

int IsKeyDown(int code) {
  Record("IsKeyDown", {code});
  // Only Escape can read as down here, and it comes from escapeAtEnd, not the start-of-frame
  // table.
  return code == kKeyEscape && fake::Frame().escapeAtEnd ? 1 : 0;
}

int MillisecondCount() {
  Record("MillisecondCount", {fake::clock});
  // The record keeps the raw clock, while the result is masked to 31 bits and so never negative.
  return fake::clock & 0x7FFFFFFF;
}

void Sleep(int ms) {
  Record("Sleep", {ms});
  fake::clock += ms;
}

int PresentFrame() {
  Record("PresentFrame");
  fake::clock += fake::config.presentCostMs;
  return 0;
}

int LoadImageFile(const char* path, int kind) {
  int handle = -1;
  // A missing path takes no handle, so the counter does not advance and nothing becomes live.
  if (!fake::config.missingFiles.count(path)) {
    handle = fake::nextHandle++;
    fake::imagePaths[handle] = path;
    fake::liveImages.insert(handle);
  }
  Record("LoadImageFile", {kind, handle}, path);
  return handle;
}

int FreeImage(int handle, int unused) {
  Record("FreeImage", {handle, unused}, fake::PathOf(handle));
  fake::liveImages.erase(handle);
  return 0;
}

int LoadSoundFile(const char* path, int buffers, int unused) {
  int handle = -1;
  // Sound handles are never added to imagePaths or liveImages, so IsLive is false for them.
  if (!fake::config.missingFiles.count(path)) handle = fake::nextHandle++;
  Record("LoadSoundFile", {buffers, unused, handle}, path);
  return handle;
}

int SetDrawTint(int r, int g, int b) { return Record("SetDrawTint", {r, g, b}); }
int SetBlendMode(int mode, int param) { return Record("SetBlendMode", {mode, param}); }

// Draws record the image's path only while the handle is live, so a freed or failed slot
// shows up as a draw of nothing.
int DrawImage(int x, int y, int handle, int transparent) {
  return Record("DrawImage", {x, y, handle, transparent},
                fake::IsLive(handle) ? fake::PathOf(handle) : std::string());
}

int DrawImageStretched(int x1, int y1, int x2, int y2, int handle, int transparent) {
  return Record("DrawImageStretched", {x1, y1, x2, y2, handle, transparent},
                fake::IsLive(handle) ? fake::PathOf(handle) : std::string());
}

int ReadMousePosition(int* x, int* y) {
  const fake::FrameInput& f = fake::Frame();
  *x = f.mouseX;
  *y = f.mouseY;
  return Record("ReadMousePosition", {f.mouseX, f.mouseY});
}

int ReadMouseButtons() {
  const fake::FrameInput& f = fake::Frame();
  // With buttons 1 and secondButtons 0, the first read gives 1 and every later read that frame
  // gives 0; with secondButtons -1 every read gives 1.
  const int reading = (fake::buttonReadsThisFrame++ == 0 || f.secondButtons < 0) ? f.buttons
                                                                                 : f.secondButtons;
  Record("ReadMouseButtons", {reading});
  return reading;
}

int PlaySoundHandle(int handle, int playType, int restart) {
  return Record("PlaySoundHandle", {handle, playType, restart});
}
