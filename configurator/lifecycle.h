#pragma once
int WinMain();
void Initialize();
