// Graphics core services the application frame calls.
#pragma once

#include "engine/graphics/draw_screen_state.h"

// Draw targets share one int: these negative constants name the screens, and other values are
// looked up as graph handles. SetRestoreCallback(nullptr) installs ReloadGraphsFromFiles rather
// than removing the callback.
constexpr int kFrontScreen = -4;
constexpr int kBackScreen = -2;

using RestoreCallback = int (*)();

int SetRestoreCallback(RestoreCallback callback);
int HasRestoreCallback();
int FlagAllGraphsLost();
int RestoreAllGraphs();
int ReloadGraphsFromFiles();
DrawScreenState* GetDrawScreenState();
int GetDrawTarget();
int SetDrawTarget(int target);
int SetDrawClipRect(int x1, int y1, int x2, int y2);
int ClearDrawTarget();
int GetScreenSize(int* width, int* height);
int GetScreenSizeAndDepth(int* width, int* height, int* bits);
