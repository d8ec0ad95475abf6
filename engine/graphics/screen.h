// The screen as a program sees it: the mode asked for, its size and pixel
// format, presentation of the back screen, and the mask switch.
#pragma once

#include "engine/graphics/pixel_format.h"

// Asks for a screen of the size and bits (refresh -1 for any); before
// start-up it only records them.  0, -1 on failure, or -2 after falling
// back to another mode.
int SetScreenMode(int width, int height, int bits, int refresh);
int GetScreenSize(int* width, int* height);
int GetScreenBitDepth();
const PixelFormat* GetScreenPixelFormat();
// 1 when no renderer can draw into video memory (the screen is drawn only in
// software).
int IsSoftwareOnlyMode();

// Presents the back screen (flip in full screen, copy into the window), after
// waiting for the vertical blank when the wait flag is set.
int PresentScreen();
int SetVSyncWaitFlag(int flag);
int WaitVerticalBlank(int count);

// Turns masked drawing on or off.
int SetMaskValidFlag(int flag);
