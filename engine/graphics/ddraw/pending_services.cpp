// Least forms of the DirectDraw renderer's services until the renderer
// stands: the requested screen mode is kept, nothing is drawn or shown.
#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/graph_state.h"
#include "platform/fault.h"

namespace {
int g_width = 0;
int g_height = 0;
int g_bits = 16;
}  // namespace

int InitDirectDraw() { return platform::fault::fails("ddraw.create") ? -1 : 0; }
int TermDirectDraw() { return 0; }
int ReleaseDirectDraw() { return 0; }
int ReacquireDirectDraw() { return 0; }
void* GetDirectDrawObject() { return nullptr; }
int IsCopyPresentMode() { return 0; }
int IsDisplayModeChanged() { return 0; }
int SetVSyncWaitFlag(int) { return 0; }
int SetScreenMode(int width, int height, int bits, int) {
  g_width = width;
  g_height = height;
  g_bits = bits;
  return 0;
}
int ApplyScreenMode(int, int, int, int, int) { return 0; }
int CreateMainSurfaces() { return 0; }
int ReleaseMainSurfaces() { return 0; }
int RestoreScreenPalette() { return 0; }
int PresentScreen() { return 0; }
int G_DDraw_SetDrawTarget(int) { return 0; }
int ReleaseMaskSurface() { return 0; }
int RestoreMaskSurface() { return 0; }
int SetMaskValidFlag(int flag) {
  GetDrawScreenState()->maskValid = flag;
  return 0;
}

int GetScreenSize(int* width, int* height) {
  if (width != nullptr) *width = g_width != 0 ? g_width : 640;
  if (height != nullptr) *height = g_height != 0 ? g_height : 480;
  return 0;
}
int GetScreenSizeAndDepth(int* width, int* height, int* bits) {
  GetScreenSize(width, height);
  if (bits != nullptr) *bits = g_bits;
  return 0;
}
