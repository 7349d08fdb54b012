/*
 * Entry point: runs WinMain and returns its status as the exit code.
 */
#include "configurator/lifecycle.h"

int main() { return WinMain(); }
