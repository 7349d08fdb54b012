#include "configurator/lifecycle.h"
int WinMain() { return 0; }
void Initialize() {}
