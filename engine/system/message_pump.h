// The per-frame message pump and read access to the main window's state.
#pragma once

#include "engine/base/engine_types.h"

constexpr int kEngineVersion = 0x2100A;

int PumpWindowMessages();
// Pumps window messages until the given milliseconds have passed (once for
// 0) or the program quits.  Returns 0.
int SleepWithMessages(int milliseconds);
void WaitWhileInactive();
int GetClientScreenRect(Rect* out);
WindowHandle QueryMainWindowHandle();
int IsWindowedMode();
int GetDesktopMetrics(int* width, int* height, int* colourBits);
int GetPlatformVersions(int* engineVersion, int* directXVersion, int* windowsCode);
int GetMmxFlag();
int IsCloseRequested();
int HasWindowRegion();
