// The software image blitter: one graph piece drawn at a position of the
// draw target.  Plain draws are surface copies; blended, modulated or
// alpha-plane draws lock the destination and the texels (read through a
// copy only where the image frame's rule needs one) and hand them to the
// kernels of image_kernels.h.  Relies on the
// image frame (image_frame.h), the renderer's state, its surface copies and
// the screen colours.
#include "engine/graphics/software_draw/image_blitter.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/graphics/d3d_services.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/software_draw/image_frame.h"
#include "engine/graphics/ddraw/image_kernels.h"
#include "engine/graphics/software_draw/software_draw.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/surface_table.h"
#include "engine/base/app_log.h"
#include "engine/system/fatal_error.h"
#include "platform/display_device.h"

namespace {

uint8_t* PixelAt(void* pixels, int pitch, int x, int y, int bytes) {
  return static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * bytes;
}

// One draw after clipping: the first drawn pixel at (x, y) of the draw target
// and the rectangle (left, top, w, h) of the piece it shows.
struct Placement {
  int x;
  int y;
  int left;
  int top;
  int w;
  int h;
};

// The placement `at`, at (*dx, *dy) on the destination surface, cut to what
// that surface holds: a target reaching past its surface (a window partly
// off the desktop) is cut at the surface's edge.  False when nothing is
// left.
bool CutToSurface(const platform::Surface& dest, int* dx, int* dy, Placement* at) {
  if (*dx < 0) {
    at->left -= *dx;
    at->w += *dx;
    *dx = 0;
  }
  if (*dy < 0) {
    at->top -= *dy;
    at->h += *dy;
    *dy = 0;
  }
  at->w = std::min(at->w, dest.width() - *dx);
  at->h = std::min(at->h, dest.height() - *dy);
  return at->w > 0 && at->h > 0;
}

// A plain copy the surfaces' copy refused: one reaching past the
// destination (a window partly off the desktop) is cut at the surface's
// edge, as the kernels' draws are, and copied again.  (Out of line: no copy
// on its surface comes here.)
[[gnu::cold, gnu::noinline]] void CopyCutToSurface(const DirectDrawState& s, platform::Surface* dest,
                                                   const SurfaceRecord& record, const BmpData& piece, Placement at,
                                                   int dx, int dy, int transparent) {
  const Placement whole = at;
  // Refused for another reason when there is nothing to cut.
  if (!CutToSurface(*dest, &dx, &dy, &at) || (at.w == whole.w && at.h == whole.h)) return;
  const Rect rect{piece.surfaceX + at.left, piece.surfaceY + at.top, piece.surfaceX + at.left + at.w,
                  piece.surfaceY + at.top + at.h};
  s.object->bltFast(*dest, dx, dy, *record.surface, rect, transparent != 0);
}

// The copy of the piece's rectangle to the destination by the surfaces' copy
// (inline with the surfaces' checks: they are most of a small sprite's draw).
__attribute__((always_inline)) inline int PlainCopy(const DirectDrawState& s, const DrawScreenState& ds,
                                                    platform::Surface* dest, const SurfaceRecord& record,
                                                    const BmpData& piece, const Placement& at, int transparent) {
  Rect rect{piece.surfaceX + at.left, piece.surfaceY + at.top, piece.surfaceX + at.left + at.w,
            piece.surfaceY + at.top + at.h};
  int dx = ds.windowOffset.left + at.x, dy = ds.windowOffset.top + at.y;
  // The cheap tests first: a keyed copy always takes the fast copy.
  bool direct = transparent != 0 || s.surfaceCopyMethod != kCopyByBitBlt || record.settings.systemMemory != 0 ||
                DestinationInVideoMemory(ds);
  if (direct) {
    if (s.object->bltFast(*dest, dx, dy, *record.surface, rect, transparent != 0) ==
        platform::DisplayResult::InvalidRect) [[unlikely]] {
      CopyCutToSurface(s, dest, record, piece, at, dx, dy, transparent);
    }
  } else {
    // The copy by device contexts keeps to the destination itself.
    BlitSurfaceRect(dest, record.surface, dx, dy, &rect);
  }
  return 0;
}

// The blended, modulated or alpha-plane draw of the frame's piece at `at`
// (already cut to the draw area), through the kernels.  (Kept out of line:
// a plain small sprite's draw needs none of its setup.)
[[gnu::noinline]] int DrawPieceThroughKernels(const ImageFrame& frame, const Placement& at, int transparent,
                                              uint32_t modulateColor) {
  DirectDrawState& s = *frame.draw.renderer;
  const DrawScreenState& ds = *frame.draw.screen;
  platform::Surface* dest = frame.draw.dest;
  const BmpData* bmp = frame.piece;
  const SurfaceRecord* record = frame.record;
  platform::Surface* pieceSurface = frame.pieceSurface;
  const bool plane = frame.plane;

  // The destination rectangle on its surface.
  int dx = ds.windowOffset.left + at.x, dy = ds.windowOffset.top + at.y;
  Placement cut = at;
  if (!CutToSurface(*dest, &dx, &dy, &cut)) return 0;

  // The background is read in place, just before each pixel is written;
  // texels of a video-memory piece are read from a copy in work surface 2
  // where the image frame's rule needs one (under the drawn rectangle of
  // their own surface) and it fits.
  Rect destRect{dx, dy, dx + cut.w, dy + cut.h};
  Rect pieceRect{bmp->surfaceX + cut.left, bmp->surfaceY + cut.top, bmp->surfaceX + cut.left + cut.w,
                 bmp->surfaceY + cut.top + cut.h};
  bool sourceCopy = WorkCopyNeeded(TexelsReadThroughCopy(*record), pieceSurface, pieceRect, dest, destRect) &&
                    MakeWorkCopy(s.work2, pieceSurface, pieceRect);
  platform::Surface* texels = sourceCopy ? s.work2 : pieceSurface;

  FrameLocks locks;
  int destPitch = 0, texelPitch = 0;
  void* destPixels = locks.Lock(dest, &destPitch, "転送先サーフェスのロックに失敗しました in G_DDraw_DrawGraph ");
  void* texelPixels = destPixels;
  texelPitch = destPitch;
  if (texels != dest) {
    texelPixels = locks.Lock(texels, &texelPitch, "転送元１サーフェスのロックに失敗しました in G_DDraw_DrawGraph ");
  }
  if (destPixels == nullptr || texelPixels == nullptr) return 0;

  const int bytes = s.screenBits / 8;
  uint8_t* destAt = PixelAt(destPixels, destPitch, dx, dy, bytes);
  const uint32_t key = static_cast<uint32_t>(record->colorKey);
  // Every field is named, so the blit is not zeroed as a block first (that
  // costs a small sprite's draw more than its setup).
  const ImageBlit blit{
      .dest = destAt,
      .destPitch = destPitch,
      .source = sourceCopy ? static_cast<const uint8_t*>(texelPixels)
                           : PixelAt(texelPixels, texelPitch, pieceRect.left, pieceRect.top, bytes),
      .sourcePitch = texelPitch,
      .back = destAt,
      .backPitch = destPitch,
      .alpha = plane ? record->alphaBuffer + static_cast<ptrdiff_t>(pieceRect.top) * record->alphaPitch + pieceRect.left
                     : nullptr,
      .alphaPitch = plane ? record->alphaPitch : 0,
      .width = cut.w,
      .height = cut.h,
      .transparent = transparent,
      // Only keyed loops read the key: an unkeyed draw skips its conversion.
      .key = transparent != 0
                 ? static_cast<uint32_t>(MakeScreenColor((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF))
                 : 0u,
      .blendParam = ds.blendParam,
      .modulateColor = modulateColor,
      .fastBlend = s.fastBlend,
      .mmx = s.mmx,
      .multiplyTable = &s.multiplyTable[0][0],
      .screenFormat = &s.screenFormat,
      .singlePixelsOnly = texels == dest ? 1 : 0,
  };

  ImageKernelResult result = RunImageKernel(frame.draw.layout, ds.blendMode, blit);
  locks.UnlockAll();
  if (result == ImageKernelResult::PlainCopy) return PlainCopy(s, ds, dest, *record, *bmp, at, transparent);
  return 0;
}

// The piece at (x, y), cut to `clip` (null: the draw area) and modulated by
// `modulate` (null: the draw screen's modulation colour).
// (Inline into both entries: it is a small sprite's whole draw.)
__attribute__((always_inline)) inline int DrawPiece(int x, int y, int piece, int transparent, const Rect* clip,
                                                    const uint32_t* modulate) {
  ImageFrame frame;
  if (BeginImageFrame(&frame, piece, PendingBatch::AlreadyDrawn) != 0) return -1;
  const DirectDrawState& s = *frame.draw.renderer;
  const DrawScreenState& ds = *frame.draw.screen;
  const uint32_t modulateColor = modulate != nullptr ? *modulate : ds.modulateColor;
  const BmpData* bmp = frame.piece;

  // Clip to the draw area; the arithmetic is wide enough for any position.
  Rect r{x, y, platform::clampToInt(int64_t{x} + bmp->width), platform::clampToInt(int64_t{y} + bmp->height)};
  ClipRect(&r, clip != nullptr ? clip : &ds.drawArea);
  if (r.bottom <= r.top || r.right <= r.left) return 0;
  Placement at{};
  at.left = static_cast<int>(int64_t{r.left} - x);
  at.top = static_cast<int>(int64_t{r.top} - y);
  at.x = at.left > 0 ? r.left : x;
  at.y = at.top > 0 ? r.top : y;
  at.left = std::max(at.left, 0);
  at.top = std::max(at.top, 0);
  at.w = r.right - r.left;
  at.h = r.bottom - r.top;

  if (s.screenBits == 8 || (ds.blendMode == BlendNone && modulateColor == kModulateNone && !frame.plane)) {
    return PlainCopy(s, ds, frame.draw.dest, *frame.record, *bmp, at, transparent);
  }
  return DrawPieceThroughKernels(frame, at, transparent, modulateColor);
}

}  // namespace

int G_DDraw_DrawGraph(int x, int y, int piece, int transparent) {
  return DrawPiece(x, y, piece, transparent, nullptr, nullptr);
}

int DrawPieceClipped(int x, int y, int piece, int transparent, const Rect* clip, const uint32_t* modulateColor) {
  return DrawPiece(x, y, piece, transparent, clip, modulateColor);
}

int G_DDraw_DrawGraphSlot(int x, int y, GraphRecord* graph, int transparent, const Rect* clip) {
  FlushD3DVertexBatch();
  if (graph == nullptr || graph->subHandleCount == 0) return -1;
  return DrawPiece(x, y, graph->subHandles[0], transparent, clip, nullptr);
}
