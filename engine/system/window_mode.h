// Window mode and full screen, the window's style, size and position, its
// title, and bringing it to the foreground.
#pragma once

#include "engine/engine.h"
#include "engine/base/engine_types.h"

int SetWindowedFlag(int windowMode);
int ApplyWindowStyle();
int FitWindowToScreenSize();
int OnWindowMoved(MessageLong packedClientPosition);
void ForceForegroundWindow(WindowHandle window, int topmost);
