// The per-frame message pump and read access to the main window's state.
#pragma once

#include "engine/engine.h"
#include "engine/base/engine_types.h"

constexpr int kEngineVersion = 0x2100A;

void WaitWhileInactive();
int GetClientScreenRect(Rect* out);
WindowHandle QueryMainWindowHandle();
int GetPlatformVersions(int* engineVersion, int* directXVersion, int* windowsCode);
int GetMmxFlag();
int IsCloseRequested();
int HasWindowRegion();
