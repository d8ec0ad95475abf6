// What the rest of the engine calls of the DirectDraw renderer: start and
// end, the display object and the loss-and-restore chain, surface copies,
// graph pieces that fonts keep their caches in, the mask surface that the
// drawing front end copies around masked draws, and what movies need.
#pragma once

#include <cstdint>

#include "engine/base/engine_types.h"

namespace platform {
class Display;
class DisplayDevice;
class Surface;
}  // namespace platform

struct BmpData;
struct GraphCreateSettings;
struct GraphRecord;
struct MovieRecord;
struct SurfaceRecord;

// --- start, end, loss and restore ------------------------------------------------
int InitDirectDraw();
int TermDirectDraw();
int ReleaseDirectDraw();
int ReacquireDirectDraw();
int RestoreScreenPalette();
// The display surfaces are made on, or null while the renderer is not started.
platform::Display* GetDirectDrawObject();
// The display device itself (the Direct3D renderer opens its 3D side).
platform::DisplayDevice* GetDisplayDevice();
int SetNoDirect3DFlag(int flag);
int IsDisplayModeChanged();
int IsCopyPresentMode();
int ApplyScreenMode(int width, int height, int bits, int force, int refresh);
// True when a window of this client size fits on the desktop; else false
// after a log line.  Once started, a window larger than the desktop is
// refused and the mode in force kept: part of the screen would lie off the
// desktop, out of sight and out of the mouse's reach.
bool WindowFitsTheDesktop(int width, int height);
int CreateMainSurfaces();
int ReleaseMainSurfaces();
int RestoreMainSurfaces();
// Sets the renderer's draw target again after the surfaces were made anew.
int G_DDraw_SetDrawTarget(int target);
// The main surfaces and the draw target's surface, which the Direct3D
// renderer renders into; 1 while the target is the front screen of a window.
platform::Surface* GetPrimarySurface();
platform::Surface* GetBackSurface();
platform::Surface* GetDrawTargetSurface();
int IsDrawingOnWindowFront();
// Work surface 1: a screen-sized surface in ordinary memory that draws use
// as scratch.
platform::Surface* GetWorkSurface();
int BlitSurfaceRect(platform::Surface* dest, platform::Surface* source, int x, int y, const Rect* sourceRect);

// --- graph pieces ------------------------------------------------------------------
int AddBmpData(int width, int height, int graphX, int graphY, int owner, const BmpData* parent, int surfaceX,
               int surfaceY, const GraphCreateSettings* settings);
int DeleteBmpData(int handle);
int SetBmpDataDeleteNotify(int handle, int* notify);
BmpData* GetBmpData(int handle);
// The surface a DirectDraw graph is drawn into as a draw target: its piece's
// surface when that piece is the whole surface; null otherwise.  A graph
// derived from another shows part of a shared surface, and draws, which
// start at the surface's origin, would land in the other graph's pixels.
SurfaceRecord* DrawTargetSurfaceOf(const GraphRecord* graph);

// --- the mask surface --------------------------------------------------------------
int RestoreMaskSurface();
int ReleaseMaskSurface();
int TermMaskSurface();
// The mask surface while there is one, else null.  (Inline: every image
// draw asks whether the mask steps have a surface to draw through.)
extern platform::Surface* g_maskSurface;
inline platform::Surface* GetMaskSurface() { return g_maskSurface; }
int MaskCopyDrawArea(int left, int top, int right, int bottom, platform::Surface* target);
int MaskApplyDrawArea(int left, int top, int right, int bottom, platform::Surface* target);
int DeleteAllMaskHandles();

// --- movies ------------------------------------------------------------------------
// The overlay format the display offers for movies (never: null).
const void* GetOverlayPixelFormat();
// PresentScreen calls since the last screen-mode change.
uint64_t GetPresentCount();
// Converts the movie's current frame into the graph's piece.
int TransferMovieFrameToGraph(MovieRecord* movie, GraphRecord* graph);
