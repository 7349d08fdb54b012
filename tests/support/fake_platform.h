// A scripted stand-in for the platform: replays mouse, buttons and keys frame by frame and
// records every call, so logic tests can assert on what the program asked of the machine.
// EndPlatform's call records the size of "SAVEDATA.DAT" in the working folder at that moment,
// -1 when there is no such file.
#pragma once
#include <set>
#include <string>
#include <vector>

namespace fake {

struct FrameInput {
  int mouseX = -100;          // outside the window unless a test says otherwise
  int mouseY = -100;
  int buttons = 0;            // first ReadMouseButtons of the frame
  int secondButtons = -1;     // second reading; -1: same as the first
  bool escapeAtStart = false; // Escape down in the key table read at the start of the frame
  bool escapeAtEnd = false;   // Escape down when tested again after drawing
  bool keyReadFails = false;
};

struct Call {
  std::string op;
  std::vector<int> args;
  std::string text;  // path or title
};

struct Config {
  int startResult = 0;
  std::set<std::string> missingFiles;  // loads of these paths fail with -1
  int clockStart = 1000;
  int presentCostMs = 0;  // time that passes inside PresentFrame
};

extern Config config;
extern std::vector<Call> calls;
extern int clock;  // the millisecond count the fake reports

// Clears the call record, the script and the handles; takes the config as it stands.
void Reset();

// Frames to replay; PumpMessages reports the window closing once the script runs out.
void Script(const std::vector<FrameInput>& frames);

// Path an image handle was loaded from ("" for none).
std::string PathOf(int handle);
bool IsLive(int handle);

// Calls whose op is one of the given names, in order.
std::vector<Call> CallsOf(std::initializer_list<const char*> ops);
int CountOf(const char* op);

}  // namespace fake
