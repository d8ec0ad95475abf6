// DirectDraw renderer services the rest of the engine calls.
#pragma once

#include "engine/graphics/pixel_format.h"

namespace platform {
class Display;
class Surface;
}

int InitDirectDraw();
int TermDirectDraw();
int ReleaseDirectDraw();
int ReacquireDirectDraw();
platform::Display* GetDirectDrawObject();
int IsCopyPresentMode();
int IsDisplayModeChanged();
int IsSoftwareOnlyMode();
int SetVSyncWaitFlag(int flag);
int SetNoDirect3DFlag(int flag);

int SetScreenMode(int width, int height, int bits, int refresh);
int ApplyScreenMode(int width, int height, int bits, int force, int refresh);
int GetScreenSize(int* width, int* height);
int GetScreenBitDepth();
const PixelFormat* GetScreenPixelFormat();
int CreateMainSurfaces();
int ReleaseMainSurfaces();
int RestoreMainSurfaces();
int RestoreScreenPalette();
int PresentScreen();
int G_DDraw_SetDrawTarget(int target);

int ReleaseMaskSurface();
int TermMaskSurface();
int DeleteAllMaskHandles();
platform::Surface* GetMaskSurface();
int RestoreMaskSurface();
int SetMaskValidFlag(int flag);
