// The DirectDraw renderer's one global record: the display device, the main
// surfaces, the screen mode and format, the graph pieces, the palette, the
// flags the rest of the engine sets, and the table every software blend
// multiplies through.  It is zero at load and nothing clears it later, so
// what was set before start-up survives.
#pragma once

#include <cstdint>

#include "engine/graphics/draw_screen_state.h"
#include "engine/base/engine_handle.h"
#include "engine/graphics/pixel_format.h"
#include "platform/palette.h"
#include "platform/surface.h"

namespace platform {
class DisplayDevice;
class Clipper;
}  // namespace platform

constexpr int kBmpDataMax = 30000;
constexpr int kScreenLockFront = 0;
constexpr int kScreenLockBack = 1;
constexpr int kScreenLockWork = 2;
constexpr int kWorkScreen = -3;  // work surface 1 as a lock target

// A screen locked for direct pixel access.
struct ScreenLockRecord {
  uint8_t locked;
  int pitch;
  void* pixels;
};

// A rectangle of a graph kept at a position of a surface of the surface table.
struct BmpData {
  int check;
  int* deleteNotify;
  uint16_t graphX;
  uint16_t graphY;
  uint16_t surfaceX;
  uint16_t surfaceY;
  uint16_t width;
  uint16_t height;
  int owner;    // the graph handle, -1 for the font cache's work screen
  int surface;  // surface handle
};

using BmpDataTable = HandleTable<BmpData, kHandleBmpData, kBmpDataMax>;

// What the driver reports of its capabilities (all zero: the display keeps
// no alignment rules and no overlay limits).
struct DriverCaps {
  uint32_t caps;
  uint32_t minOverlayStretch;
  uint32_t maxOverlayStretch;
  uint32_t alignBoundarySource;
  uint32_t alignSizeSource;
  uint32_t alignBoundaryDest;
  uint32_t alignSizeDest;
};

struct DirectDrawState {
  const void* deviceGuid;  // no operation sets it
  platform::DisplayDevice* object;
  platform::Surface* primary;
  platform::Surface* backBuffer;
  platform::Surface* work1;
  platform::Surface* work2;
  int cooperativeFlags;
  ScreenLockRecord screenLocks[3];  // front, back, work surface 1
  BmpDataTable bmpData;
  PixelFormat screenFormat;
  platform::SurfaceFormat displayFormat;  // the display mode's own layout
  int fontCacheDrawing;
  int screenWidth;
  int screenHeight;
  int screenBits;
  platform::PaletteEntry paletteEntries[256];
  platform::Palette* palette;
  int flipMethod;
  int vsyncWait;
  int noDirect3D;
  int endSceneBeforeSoftwareDraw;
  DrawScreenState* drawScreen;
  platform::Surface* drawTargetSurface;
  int screenLockCount;
  int displayModeChanged;
  int mmx;
  int fastBlend;
  int softwareOnly;  // no setter in the program; tests set it
  platform::Clipper* clipper;
  int presentByCopy;  // no setter in the program; tests set it
  int overlayFormat;
  DriverCaps driverCaps;
  int direct3DTarget;
  int refreshRate;
  uint8_t started;
  int multithreaded;  // no setter in the program; tests set it
  int surfaceCopyMethod;
  uint64_t presentCount;
  // Last, so that the fields every draw reads share a few cache lines
  // instead of lying on both sides of 256 KB.
  int32_t multiplyTable[256][256];
};

// The renderer's one state, read by every draw (so the accessor is inline).
extern DirectDrawState g_directDrawState;
inline DirectDrawState& DirectDraw() { return g_directDrawState; }

// Cooperative-level flags as the renderer records them.
constexpr int kCoopNormal = 0x8;
constexpr int kCoopExclusive = 0x10;
constexpr int kCoopFullScreen = 0x1;
constexpr int kCoopMultithreaded = 0x400;

// Surface copy methods.
constexpr int kCopyByBltFast = 0;
constexpr int kCopyByBitBlt = 1;
