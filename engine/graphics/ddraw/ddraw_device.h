// DirectDraw renderer services the application frame calls.
#pragma once

int InitDirectDraw();
int TermDirectDraw();
int ReleaseDirectDraw();
int ReacquireDirectDraw();
void* GetDirectDrawObject();
int IsCopyPresentMode();
int IsDisplayModeChanged();
int SetVSyncWaitFlag(int flag);

int SetScreenMode(int width, int height, int bits, int refresh);
int ApplyScreenMode(int width, int height, int bits, int force, int refresh);
int CreateMainSurfaces();
int ReleaseMainSurfaces();
int RestoreScreenPalette();
int PresentScreen();
int G_DDraw_SetDrawTarget(int target);

int ReleaseMaskSurface();
int RestoreMaskSurface();
int SetMaskValidFlag(int flag);
