// The frame every software image draw of the DirectDraw back end runs around
// its pixel loops: the opening steps of a software draw, the piece and its
// surface (refused when either is gone or the piece does not lie inside its
// surface), the copies into the work surfaces (made only where a draw would
// otherwise read pixels it has written, and where they fit) and the locks
// that, when one fails, unlock in order before the program ends.
// The blitter, the stretched draw and the transformed draws share it; they
// differ in their rectangles.
#pragma once

#include "engine/base/engine_types.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/software_draw/software_draw.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/surface_table.h"
#include "platform/surface.h"

struct ImageFrame {
  SoftwareDraw draw;  // renderer, draw screen, destination, layout
  const BmpData* piece;
  SurfaceRecord* record;            // the piece's surface
  platform::Surface* pieceSurface;  // never null after a successful begin
  bool plane;                       // the piece's surface has an alpha plane
};

// -1 when the software draw is refused, the piece handle is not valid, its
// surface or the destination is gone, or the piece reaches past its surface;
// else 0 with `frame` filled.
// (Inline: it opens every small sprite's draw.)
__attribute__((always_inline)) inline int BeginImageFrame(ImageFrame* frame, int pieceHandle, PendingBatch batch) {
  *frame = ImageFrame{};
  if (BeginSoftwareDraw(&frame->draw, batch) != 0) [[unlikely]]
    return -1;
  const BmpData* piece = frame->draw.renderer->bmpData.Get(pieceHandle);
  if (piece == nullptr) [[unlikely]]
    return -1;
  SurfaceRecord* record = GraphicsManager().surfaces.Get(piece->surface);  // the table read in place
  if (record == nullptr || record->surface == nullptr || frame->draw.dest == nullptr) [[unlikely]]
    return -1;
  platform::Surface* surface = record->surface;
  if (piece->surfaceX + piece->width > surface->width() || piece->surfaceY + piece->height > surface->height())
      [[unlikely]] {
    return -1;
  }
  frame->piece = piece;
  frame->record = record;
  frame->pieceSurface = surface;
  frame->plane = record->settings.alphaChFlag != 0 && record->alphaBuffer != nullptr;
  return 0;
}

// Whether a blend would read a destination in video memory: the draw target
// or the mask surface in use.  (Inline, as the rules and locks below: every
// blended small sprite runs them.)
inline bool DestinationInVideoMemory(const DrawScreenState& screen) {
  if (screen.targetInVideoMemory != 0) return true;
  return screen.maskValid != 0 && screen.maskInVideoMemory != 0 && GetMaskSurface() != nullptr;
}

// Whether a draw's frame reads the texels of a piece through a copy: when
// the piece's surface lies in video memory.
inline bool TexelsReadThroughCopy(const SurfaceRecord& pieceSurface) { return pieceSurface.settings.systemMemory == 0; }

// Whether a draw's frame has its blends read the background through a copy:
// a blend on a 16- or 32-bit screen whose destination lies in video memory,
// or (`plane`) under a piece with an alpha plane.
inline bool BackgroundReadThroughCopy(const DrawScreenState& screen, int screenBits, bool plane) {
  return screen.blendMode != BlendNone && screenBits != 8 && (DestinationInVideoMemory(screen) || plane);
}

// The one rule for the work-surface copies of the software draws, images
// and shapes alike.  A copy is needed only where the draw's frame reads
// through one (`readThroughCopy`, one of the two answers above) and reading
// `readRect` of `from` in place could read a pixel that the draw has already
// written into `destRect` of `dest`.  Elsewhere a copy changes no pixel, and
// every surface lives in ordinary memory, so a copy made only to read video
// memory once buys nothing.  So a background read just before each pixel's
// one write is read in place and never asked about; texels are copied only
// on the destination's own surface under the drawn rectangle; the background
// of a figure that writes some pixels twice (read and written in the same
// box) is copied where its blends read through a copy.  A copy that would
// not fit its work surface is not made (WorkCopyFits): the draw then reads
// in place.
inline bool WorkCopyNeeded(bool readThroughCopy, const platform::Surface* from, const Rect& readRect,
                           const platform::Surface* dest, const Rect& destRect) {
  return readThroughCopy && from == dest && !platform::intersect(readRect, destRect).empty();
}

// Whether `rect` fits into `work` at (x, y), so that a copy of it could be
// made there.
bool WorkCopyFits(const platform::Surface* work, const Rect& rect, int x = 0, int y = 0);

// The one place where a work-surface copy is made: `rect` of `from` lands
// at (x, y) of `work` when it fits there.  Whether the copy was made;
// without it the loops read `from` in place.
bool MakeWorkCopy(platform::Surface* work, platform::Surface* from, const Rect& rect, int x = 0, int y = 0);

// Surfaces locked for a software draw, unlocked in the order they were
// locked.  A failed lock unlocks what was locked before and ends the program
// with the message.
struct FrameLocks {
  platform::Surface* surfaces[3] = {};
  int count = 0;

  // The surface's pixels and pitch; null after a failure.
  void* Lock(platform::Surface* surface, int* pitch, const char* message) {
    void* pixels = nullptr;
    if (surface->lock(pitch, &pixels) != platform::SurfaceResult::Ok) [[unlikely]] {
      return Failed(message);
    }
    surfaces[count++] = surface;
    return pixels;
  }
  void UnlockAll() {
    for (int i = 0; i < count; ++i) surfaces[i]->unlock();
    count = 0;
  }

 private:
  // Unlocks what was locked and ends the program with the message; null.
  [[gnu::noinline, gnu::cold]] void* Failed(const char* message);
};
