#pragma once
// A fresh left press on a cell of the open panel stores that cell's number as the choice.
void HandleSwatchPress();
