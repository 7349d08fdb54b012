#include "configurator/lifecycle.h"

#include "configurator/assets.h"
#include "configurator/frame_loop.h"
#include "configurator/state_block.h"
#include "platform/platform.h"

// Full-width letters and ideographic spaces, in UTF-8.
const char* const kWindowTitle =
    "\xEF\xBC\xAB\xEF\xBC\xAF\xEF\xBC\xB2\xEF\xBC\xB6\xEF\xBC\xA5\xEF\xBC\xAE"  // ＫＯＲＶＥＮ
    "\xE3\x80\x80"                                                              // U+3000
    "\xEF\xBC\xB6\xEF\xBC\xA5\xEF\xBC\xAC\xEF\xBC\xB5\xEF\xBC\xAE\xEF\xBC\xA1"  // ＶＥＬＵＮＡ
    "\xE3\x80\x80"
    "Tintora Ver1.3 by Morvath";

void Initialize() {
  ResetStateBlock();
  ReadStateFile();
  // Whatever the file held, the first frame loads the images of the restored choice.
  stateBlock.reloadPending = 1;
  LoadFixedAssets();
}

int WinMain() {
  SetWindowTitle(kWindowTitle);
  SetLogFileEnabled(0);
  SetScreenMode(1280, 720, 32, 60);
  ChangeWindowMode(1);
  if (StartPlatform() < 0) return -1;
  ClearTarget();
  SelectDrawTarget(kBackScreen);
  Initialize();
  MainLoop();
  WriteStateFile();
  EndPlatform();
  return 0;
}
