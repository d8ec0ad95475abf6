// Least forms of the DirectDraw renderer's services until the renderer
// stands: the requested screen mode is kept, a display object with the
// screen's pixel format exists between start and end, the screen-mode step
// starts and ends the graphics core, nothing is drawn or shown.
#include <memory>

#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/graphics_manager.h"
#include "platform/display.h"
#include "platform/fault.h"

namespace {
int g_width = 0;
int g_height = 0;
int g_bits = 0;
std::unique_ptr<platform::Display> g_display;
PixelFormat g_screenFormat{};

void ApplyFormatOfBits() {
  int bits = GetScreenBitDepth();
  platform::SurfaceFormat f = bits == 8    ? platform::SurfaceFormat::indexed8()
                              : bits == 24 ? platform::SurfaceFormat::rgb888()
                              : bits == 32 ? platform::SurfaceFormat::xrgb8888()
                                           : platform::SurfaceFormat::rgb565();
  if (g_display) g_display->setScreenFormat(f);
  auto channel = [](uint32_t mask, uint8_t& width, uint8_t& shift) {
    width = 0;
    shift = 0;
    if (mask == 0) return;
    while (((mask >> shift) & 1u) == 0) ++shift;
    while (shift + width < 32 && ((mask >> (shift + width)) & 1u) != 0) ++width;
  };
  g_screenFormat = PixelFormat{};
  g_screenFormat.bitsPerPixel = static_cast<uint8_t>(f.bitsPerPixel);
  g_screenFormat.bytesPerPixel = static_cast<uint8_t>(f.bitsPerPixel / 8);
  g_screenFormat.redMask = f.redMask;
  g_screenFormat.greenMask = f.greenMask;
  g_screenFormat.blueMask = f.blueMask;
  channel(f.redMask, g_screenFormat.redWidth, g_screenFormat.redShift);
  channel(f.greenMask, g_screenFormat.greenWidth, g_screenFormat.greenShift);
  channel(f.blueMask, g_screenFormat.blueWidth, g_screenFormat.blueShift);
}
}  // namespace

int InitDirectDraw() {
  if (g_display) return -1;
  if (platform::fault::fails("ddraw.create")) return -1;
  g_display = platform::Display::create();
  if (!g_display) return -1;
  ApplyScreenMode(-1, -1, -1, 1, -1);
  return 0;
}
int TermDirectDraw() {
  TermGraphicsManager();
  g_display.reset();
  return 0;
}
int ReleaseDirectDraw() { return 0; }
int ReacquireDirectDraw() { return 0; }
platform::Display* GetDirectDrawObject() { return g_display.get(); }
int IsCopyPresentMode() { return 0; }
int IsDisplayModeChanged() { return 0; }
int IsSoftwareOnlyMode() { return 0; }
int SetVSyncWaitFlag(int) { return 0; }
int SetNoDirect3DFlag(int) { return 0; }
int SetScreenMode(int width, int height, int bits, int) {
  g_width = width;
  g_height = height;
  g_bits = bits;
  return 0;
}
int ApplyScreenMode(int, int, int, int, int) {
  DeleteAllGraphHandles(0);
  TermGraphicsManager();
  ApplyFormatOfBits();
  InitGraphicsManager();
  return 0;
}
int GetScreenSize(int* width, int* height) {
  if (width != nullptr) *width = g_width > 0 ? g_width : 640;
  if (height != nullptr) *height = g_height > 0 ? g_height : 480;
  return 0;
}
int GetScreenBitDepth() { return g_bits > 0 ? g_bits : 16; }
const PixelFormat* GetScreenPixelFormat() { return &g_screenFormat; }
int CreateMainSurfaces() { return 0; }
int ReleaseMainSurfaces() { return 0; }
int RestoreMainSurfaces() { return 0; }
int RestoreScreenPalette() { return 0; }
int PresentScreen() { return 0; }
int G_DDraw_SetDrawTarget(int) { return 0; }
int ReleaseMaskSurface() { return 0; }
int TermMaskSurface() { return 0; }
int DeleteAllMaskHandles() { return 0; }
platform::Surface* GetMaskSurface() { return nullptr; }
int RestoreMaskSurface() { return 0; }
int SetMaskValidFlag(int flag) {
  GetDrawScreenState()->maskValid = flag;
  return 0;
}
