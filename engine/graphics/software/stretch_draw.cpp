// Slot 15 of the DirectDraw half: the first piece of a graph drawn stretched
// into a rectangle, mirrored on each axis whose corners come in reverse
// order, by nearest-texel sampling in 16.16 steps.  Unscaled, unmirrored
// draws are the blitter's.  The stepping, the first texel of a clipped edge
// and the span of texels read are worked out in 64 bits, so that no size the
// coordinates allow overflows them.  Relies on the image frame, the
// renderer's state and the image-transform kernels.
#include "engine/graphics/software_draw/stretch_draw.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/software_draw/image_blitter.h"
#include "engine/graphics/software_draw/image_frame.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/software/transform_kernels.h"
#include "engine/graphics/surface_table.h"
#include "platform/surface.h"

namespace {

// One axis of the draw: `texels` of the piece shown over `size` pixels from
// the first corner, of which the clipped rectangle starts `skipped` pixels in
// and draws `drawn`.
struct StretchAxis {
  int64_t texels;
  int64_t size;
  bool mirrored;
  int64_t skipped;
  int64_t drawn;

  int64_t Step() const { return (size << 16) / texels; }
  // The texel (counted from the first corner's side) that pixel k shows.
  int64_t TexelAt(int64_t k) const { return k * 65536 / Step(); }
  int64_t First() const { return TexelAt(skipped); }
  int64_t Start() const { return Step() - ((skipped << 16) % Step()); }
  // The piece's column (row) of the first texel drawn, and the lowest and
  // highest the draw reads.
  int64_t StartIndex() const { return Oriented(First()); }
  int64_t Lowest() const { return mirrored ? Oriented(TexelAt(skipped + drawn - 1)) : First(); }
  int64_t Highest() const { return mirrored ? Oriented(First()) : TexelAt(skipped + drawn - 1); }
  int64_t Oriented(int64_t t) const { return mirrored ? texels - 1 - t : t; }
};

uint8_t* At(void* pixels, ptrdiff_t pitch, int64_t x, int64_t y, int bytes) {
  return static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * bytes;
}

}  // namespace

int G_DDraw_DrawExtendGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int transparent, const Rect* clip) {
  int pieceHandle = graph != nullptr && graph->subHandleCount > 0 ? graph->subHandles[0] : 0;
  ImageFrame frame;
  // The corners first: they decide nothing that the frame's refusals do.
  bool mirroredX = x2 < x1, mirroredY = y2 < y1;
  if (mirroredX) std::swap(x1, x2);
  if (mirroredY) std::swap(y1, y2);
  if (BeginImageFrame(&frame, pieceHandle, PendingBatch::Draw) != 0) return -1;
  DirectDrawState& s = *frame.draw.renderer;
  const DrawScreenState& ds = *frame.draw.screen;
  platform::Surface* dest = frame.draw.dest;
  const BmpData& piece = *frame.piece;

  int64_t width = int64_t{x2} - x1, height = int64_t{y2} - y1;
  if (width == 0 || height == 0 || graph->width == 0 || graph->height == 0) return -1;
  if (width == graph->width && height == graph->height && !mirroredX && !mirroredY) {
    return G_DDraw_DrawGraphSlot(x1, y1, graph, transparent, clip);
  }
  // The texels stepped over are the graph's, bounded by the piece's own.
  int64_t texelsX = std::min<int64_t>(graph->width, piece.width);
  int64_t texelsY = std::min<int64_t>(graph->height, piece.height);
  if (texelsX == 0 || texelsY == 0) return -1;

  Rect clipped{x1, y1, x2, y2};
  ClipRect(&clipped, clip != nullptr ? clip : &ds.drawArea);
  if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) return -1;
  // Pixels past the destination surface (a window partly off the desktop)
  // are cut off with the draw area.
  const int offsetX = ds.windowOffset.left, offsetY = ds.windowOffset.top;
  clipped = platform::intersect(clipped, Rect{-offsetX, -offsetY, dest->width() - offsetX, dest->height() - offsetY});
  if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) return 0;

  StretchAxis ax{texelsX, width, mirroredX, int64_t{clipped.left} - x1, int64_t{clipped.right} - clipped.left};
  StretchAxis ay{texelsY, height, mirroredY, int64_t{clipped.top} - y1, int64_t{clipped.bottom} - clipped.top};

  // The stretched walk writes each pixel once, so the background is read in
  // place; the span of texels the draw reads, from a video-memory piece,
  // lands at (0, 0) of work surface 2 where the image frame's rule needs a
  // copy.
  const int bytes = s.screenBits / 8;
  Rect destRect{clipped.left + offsetX, clipped.top + offsetY, clipped.right + offsetX, clipped.bottom + offsetY};
  int64_t spanLeft = ax.Lowest(), spanTop = ay.Lowest();
  Rect span{static_cast<int>(piece.surfaceX + spanLeft), static_cast<int>(piece.surfaceY + spanTop),
            static_cast<int>(piece.surfaceX + ax.Highest() + 1), static_cast<int>(piece.surfaceY + ay.Highest() + 1)};
  bool sourceCopy = WorkCopyNeeded(TexelsReadThroughCopy(*frame.record), frame.pieceSurface, span, dest, destRect) &&
                    MakeWorkCopy(s.work2, frame.pieceSurface, span);
  platform::Surface* texels = sourceCopy ? s.work2 : frame.pieceSurface;

  FrameLocks locks;
  int destPitch = 0, texelPitch = 0;
  void* destPixels = locks.Lock(dest, &destPitch, "転送先サーフェスのロックに失敗しました in G_DDraw_DrawExtendGraph ");
  if (destPixels == nullptr) return 0;
  void* texelPixels = destPixels;
  texelPitch = destPitch;
  if (texels != dest) {
    texelPixels =
        locks.Lock(texels, &texelPitch, "転送元サーフェス１のロックに失敗しました in G_DDraw_DrawExtendGraph ");
    if (texelPixels == nullptr) return 0;
  }

  uint32_t colorKey = static_cast<uint32_t>(frame.record->colorKey);
  TransformCall call{};
  call.blendParam = ds.blendParam;
  call.modulateColor = ds.modulateColor;
  call.fastBlend = s.fastBlend;
  call.plane = frame.plane;
  call.transparent = transparent;
  call.key =
      s.screenBits == 8
          ? 0
          : static_cast<uint32_t>(MakeScreenColor((colorKey >> 16) & 0xFF, (colorKey >> 8) & 0xFF, colorKey & 0xFF));
  call.multiplyTable = &s.multiplyTable[0][0];
  call.screenFormat = &s.screenFormat;
  TransformKernel kernel = ChooseTransformKernel(TransformWalker::Stretch, frame.draw.layout, ds.blendMode, call);
  if (!kernel.Draws()) {
    locks.UnlockAll();
    return 0;
  }

  StretchWalk walk{};
  walk.dest = At(destPixels, destPitch, destRect.left, destRect.top, bytes);
  walk.destPitch = destPitch;
  walk.read = walk.dest;
  walk.readPitch = destPitch;
  int64_t u = ax.StartIndex(), v = ay.StartIndex();
  walk.source = sourceCopy ? At(texelPixels, texelPitch, u - spanLeft, v - spanTop, bytes)
                           : At(texelPixels, texelPitch, piece.surfaceX + u, piece.surfaceY + v, bytes);
  walk.texelStep = mirroredX ? -bytes : bytes;
  walk.sourcePitch = mirroredY ? -ptrdiff_t{texelPitch} : ptrdiff_t{texelPitch};
  if (frame.plane) {
    const SurfaceRecord& r = *frame.record;
    walk.alpha = r.alphaBuffer + static_cast<ptrdiff_t>(piece.surfaceY + v) * r.alphaPitch + (piece.surfaceX + u);
    walk.alphaStep = mirroredX ? -1 : 1;
    walk.alphaPitch = mirroredY ? -ptrdiff_t{r.alphaPitch} : ptrdiff_t{r.alphaPitch};
  }
  walk.width = static_cast<int>(ax.drawn);
  walk.height = static_cast<int>(ay.drawn);
  walk.stepX = ax.Step();
  walk.stepY = ay.Step();
  walk.startX = ax.Start();
  walk.startY = ay.Start();
  walk.sourceApart = texels != dest;

  RunStretch(kernel, walk);
  locks.UnlockAll();
  return 0;
}
