// DirectDraw renderer services the rest of the engine calls: start and end,
// the display object around a display change, screen modes and the main
// surfaces, presentation and surface copies, graph pieces, the mask surface,
// and the setters and getters of the renderer's state.
#pragma once

#include <cstdint>

#include "engine/graphics/graph_image.h"
#include "engine/graphics/pixel_format.h"
#include "engine/base/engine_types.h"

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
struct MovieRecord;
struct GraphRecord;
struct GraphCreateSettings;

// --- device and state ---------------------------------------------------------
int InitDirectDraw();
int TermDirectDraw();
int CreateDirectDrawObject(platform::DisplayDevice** out);
int CreateScreenClipper(platform::DisplayDevice* object, platform::Clipper** out, WindowHandle window);
int ReleaseDirectDraw();
int ReacquireDirectDraw();
int RestoreScreenPalette();
// The display surfaces are made on, or null while the renderer is not started.
platform::Display* GetDirectDrawObject();
platform::DisplayDevice* GetDisplayDevice();

int SetEndSceneBeforeSoftwareDraw(int flag);
int SetVSyncWaitFlag(int flag);
int SetNoDirect3DFlag(int flag);
int SetFastBlendFlag(int flag);
int SetDisplayModeChanged(int flag);

int GetScreenSize(int* width, int* height);
int GetScreenBitDepth();
platform::Surface* GetDrawTargetSurface();
platform::Surface* GetPrimarySurface();
platform::Surface* GetBackSurface();
platform::Surface* GetWorkSurface();
int IsDrawingOnWindowFront();
int IsDisplayModeChanged();
int IsSoftwareOnlyMode();
int IsCopyPresentMode();
const PixelFormat* GetScreenPixelFormat();
// The overlay format the display offers for movies (never: null).
const void* GetOverlayPixelFormat();
DriverCaps* GetDriverCaps(DriverCaps* destination);
// Entry [i][j] = (i x j) >> 8.
const int32_t (*GetMultiplyTable())[256];
int FillMultiplyTable(int32_t table[256][256]);

// --- screen modes and main surfaces ------------------------------------------
int SetScreenMode(int width, int height, int bits, int refresh);
int ApplyScreenMode(int width, int height, int bits, int force, int refresh);
int SetDisplayCooperation(platform::DisplayDevice* object, int desktopWidth, int desktopHeight, int width,
                          int height, int bits, int* outBits, int* outCooperativeFlags, int windowMode,
                          int* displayModeChanged, WindowHandle window);
int ApplyDisplayCooperation();
int LeaveExclusiveMode();
int CreateMainSurfaces();
int ReleaseMainSurfaces();
int RestoreMainSurfaces();
// The back buffer count of a full-screen flip chain for the video memory.
int ChooseBackBufferCount(uint64_t totalVideoMemory, int width, int height, int bits);
// 0 (BltFast) when its time is strictly the smaller, else 1 (BitBlt).
int ChooseSurfaceCopyMethod(int64_t bltFastMicroseconds, int64_t bitBltMicroseconds);

// --- presentation and surface copies -----------------------------------------
int PresentScreen();
int CopyBackToFront();
int BlitSurfaceRect(platform::Surface* dest, platform::Surface* source, int x, int y, const Rect* sourceRect);
int WaitVerticalBlank(int count);
int ResetPresentCount();
int CountPresent();
uint64_t GetPresentCount();

// --- graph pieces --------------------------------------------------------------
int AddBmpData(int width, int height, int graphX, int graphY, int owner, const BmpData* parent, int surfaceX,
               int surfaceY, const GraphCreateSettings* settings);
int DeleteBmpData(int handle);
int DeleteAllBmpData();
int SetBmpDataDeleteNotify(int handle, int* notify);
BmpData* GetBmpData(int handle);
int TransferImageToBmpDataAt(const PixelFormat* colorFormat, platform::gdi::Bitmap* colorBitmap,
                             platform::gdi::Bitmap* alphaBitmap, int x, int y, int piece, int mode,
                             const GraphImage* image, const GraphImage* alphaImage);
int TransferImageToBmpData(const PixelFormat* colorFormat, platform::gdi::Bitmap* colorBitmap,
                           platform::gdi::Bitmap* alphaBitmap, const Rect* sourceRect, int destX, int destY,
                           int piece, int mode, const GraphImage* image, const GraphImage* alphaImage);
int CopyEveryThirdByte(uint8_t* dest, int destPitch, const uint8_t* source, int sourcePitch, int width, int height);
int LockBmpData(int target, int* pitch, void** pixels);
int UnlockBmpData(int target);
int TransferMovieFrameToGraph(MovieRecord* movie, GraphRecord* graph);

// --- the DirectDraw half of the drawing-operation table -----------------------
// Puts the renderer's slots into half 0.
int InstallDirectDrawSlots();
int G_DDraw_SetDrawTarget(int target);
int G_DDraw_ClearDrawTarget();

// --- mask surface and mask handles -----------------------------------------------
int CreateMaskSurface(int makeBuffer, int makeSurface);
int RestoreMaskSurface();
int ReleaseMaskSurface();
int TermMaskSurface();
platform::Surface* GetMaskSurface();
int SetMaskValidFlag(int flag);
int MaskCopyDrawArea(int left, int top, int right, int bottom, platform::Surface* target);
int MaskApplyDrawArea(int left, int top, int right, int bottom, platform::Surface* target);
int DeleteMaskHandle(int handle);
int DeleteAllMaskHandles();
// For tests (no operation of the program creates a mask): a mask buffer and
// surface with a mask colour and reverse flag, a mask record in use, and the
// buffer with its pitch.
int CreateMaskForTest(uint32_t color, int reverse);
int PlaceMaskRecordForTest(int slot, int check);
uint8_t* GetMaskBuffer(int* pitch);
