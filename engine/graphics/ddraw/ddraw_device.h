// The DirectDraw renderer's own interface: cooperation and screen-mode
// steps, its surfaces and state, presentation internals, graph-piece
// transfers, its slots and the mask records.  Only the renderer and its tests
// include it; the screen is in screen.h, what the rest of the engine calls
// is in ddraw_services.h.
#pragma once

#include <cstdint>

#include "engine/graphics/graph_image.h"
#include "engine/graphics/pixel_format.h"
#include "engine/base/engine_types.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/screen.h"
#include "engine/engine.h"

namespace platform {
class Display;
class DisplayDevice;
class Surface;
class Clipper;
namespace gdi {
class Bitmap;
}
}  // namespace platform

struct BmpData;
struct DriverCaps;
struct GraphRecord;
struct GraphCreateSettings;

// --- device and state ---------------------------------------------------------
int CreateDirectDrawObject(platform::DisplayDevice** out);
int CreateScreenClipper(platform::DisplayDevice* object, platform::Clipper** out, WindowHandle window);

int SetEndSceneBeforeSoftwareDraw(int flag);
int SetDisplayModeChanged(int flag);

DriverCaps* GetDriverCaps(DriverCaps* destination);
int FillMultiplyTable(int32_t table[256][256]);

// --- screen modes and main surfaces ------------------------------------------
int SetDisplayCooperation(platform::DisplayDevice* object, int desktopWidth, int desktopHeight, int width, int height,
                          int bits, int* outBits, int* outCooperativeFlags, int windowMode, int* displayModeChanged,
                          WindowHandle window);
int ApplyDisplayCooperation();
int LeaveExclusiveMode();
// The back buffer count of a full-screen flip chain for the video memory.
int ChooseBackBufferCount(uint64_t totalVideoMemory, int width, int height, int bits);
// 0 (BltFast) when its time is strictly the smaller, else 1 (BitBlt).
int ChooseSurfaceCopyMethod(int64_t bltFastMicroseconds, int64_t bitBltMicroseconds);

// --- presentation and surface copies -----------------------------------------
int CopyBackToFront();
int ResetPresentCount();
int CountPresent();

// --- graph pieces --------------------------------------------------------------
int DeleteAllBmpData();
int TransferImageToBmpDataAt(const PixelFormat* colorFormat, platform::gdi::Bitmap* colorBitmap,
                             platform::gdi::Bitmap* alphaBitmap, int x, int y, int piece, int mode,
                             const GraphImage* image, const GraphImage* alphaImage);
int TransferImageToBmpData(const PixelFormat* colorFormat, platform::gdi::Bitmap* colorBitmap,
                           platform::gdi::Bitmap* alphaBitmap, const Rect* sourceRect, int destX, int destY, int piece,
                           int mode, const GraphImage* image, const GraphImage* alphaImage);
int CopyEveryThirdByte(uint8_t* dest, int destPitch, const uint8_t* source, int sourcePitch, int width, int height);
int LockBmpData(int target, int* pitch, void** pixels);
int UnlockBmpData(int target);

// --- the DirectDraw half of the drawing-operation table -----------------------
// Puts the renderer's slots into half 0.
int InstallDirectDrawSlots();
int G_DDraw_ClearDrawTarget();

// --- mask surface and mask handles -----------------------------------------------
int CreateMaskSurface(int makeBuffer, int makeSurface);
int DeleteMaskHandle(int handle);
