// The free-quad and turned-graph drawing of the DirectDraw back end.  Relies
// on the software image frame (refusals, piece checks, work copies, locks),
// the triangle, the rotated walk and the textured span loops.
#include "engine/graphics/software_draw/transformed_graphs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/software_draw/image_frame.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/software/raster_triangle.h"
#include "engine/graphics/software/graph_spans.h"
#include "engine/graphics/software/quad_shared_pixels.h"
#include "engine/graphics/software/rotated_walk.h"
#include "engine/graphics/surface_table.h"
#include "engine/graphics/tile_fill.h"
#include "platform/surface.h"

namespace {

// The failure messages of one operation's locks.
struct LockMessages {
  const char* dest;
  const char* source;
};

constexpr LockMessages kModiMessages{
    "転送先サーフェスのロックに失敗しました in G_DDraw_DrawModiGraph ",
    "転送元サーフェス１のロックに失敗しました in G_DDraw_DrawModiGraph ",
};
constexpr LockMessages kRotaMessages{
    "転送先サーフェスのロックに失敗しました in G_DDraw_DrawRotaGraph ",
    "転送元サーフェス１のロックに失敗しました in G_DDraw_DrawRotaGraph ",
};
constexpr LockMessages kTileMessages{
    "転送先サーフェスのロックに失敗しました in G_DDraw_DrawTileGraph ",
    "転送元サーフェス１のロックに失敗しました in G_DDraw_DrawTileGraph ",
};

// A box (right and bottom exclusive) clipped to `clip` (null: the draw
// area) and to what the destination surface holds; false when nothing is
// left.
bool ClipBox(const ImageFrame& f, const Rect* clip, int64_t left, int64_t top, int64_t right, int64_t bottom,
             Rect* out) {
  const DrawScreenState& ds = *f.draw.screen;
  const Rect& area = clip != nullptr ? *clip : ds.drawArea;
  const platform::Surface& dest = *f.draw.dest;
  const int offX = ds.windowOffset.left, offY = ds.windowOffset.top;
  left = std::max({left, int64_t{area.left}, -int64_t{offX}});
  top = std::max({top, int64_t{area.top}, -int64_t{offY}});
  right = std::min({right, int64_t{area.right}, int64_t{dest.width()} - offX});
  bottom = std::min({bottom, int64_t{area.bottom}, int64_t{dest.height()} - offY});
  if (right <= left || bottom <= top) return false;
  *out = Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
  return true;
}

// The surfaces of one drawing, copied where the rules ask for it and locked.
struct TransformSurfaces {
  FrameLocks locks;
  RasterTarget target;
  const uint8_t* texels;
  int texelPitch;
  int bytes;
  // The blend must see the background as it was before the drawing, not
  // as a pixel the drawing wrote (see SharedPixels).
  bool backgroundBeforeDrawing;
};

// Copies and locks for a drawing inside `box`.  The background is read in
// place: the rotated walk and each triangle write a pixel just after reading
// it.  Where a blend read a copy of it (a video-memory destination, or an
// alpha plane, and a box that fits work surface 1), only the pixels both
// triangles of a free quad draw need the values from before the drawing;
// `backgroundBeforeDrawing` says so.  Where the copy would not fit, the
// drawing reads its own writes there, as it always has.  A video-memory
// piece's texels are copied into work surface 2 only where they lie on the
// destination's surface under the box (and the copy fits), else read in
// place.  false when a lock failed (the program is ending).
bool LockSurfaces(const ImageFrame& f, const Rect& box, const LockMessages& messages, TransformSurfaces* out) {
  const DirectDrawState& s = *f.draw.renderer;
  const DrawScreenState& ds = *f.draw.screen;
  platform::Surface* dest = f.draw.dest;
  const int offX = ds.windowOffset.left, offY = ds.windowOffset.top;
  const BmpData& piece = *f.piece;
  out->bytes = s.screenBits / 8;

  const Rect destRect{box.left + offX, box.top + offY, box.right + offX, box.bottom + offY};
  // Both triangles of a free quad read and write inside the box.
  out->backgroundBeforeDrawing =
      WorkCopyNeeded(BackgroundReadThroughCopy(ds, s.screenBits, f.plane), dest, destRect, dest, destRect) &&
      WorkCopyFits(s.work1, destRect);
  Rect pieceRect{piece.surfaceX, piece.surfaceY, piece.surfaceX + piece.width, piece.surfaceY + piece.height};
  bool sourceCopied = WorkCopyNeeded(TexelsReadThroughCopy(*f.record), f.pieceSurface, pieceRect, dest, destRect) &&
                      MakeWorkCopy(s.work2, f.pieceSurface, pieceRect);
  platform::Surface* texelSurface = sourceCopied ? s.work2 : f.pieceSurface;

  int destPitch = 0, texelPitch = 0;
  auto* destPixels = static_cast<uint8_t*>(out->locks.Lock(dest, &destPitch, messages.dest));
  auto* texelPixels = destPixels;
  texelPitch = destPitch;
  if (texelSurface != dest) {
    texelPixels = static_cast<uint8_t*>(out->locks.Lock(texelSurface, &texelPitch, messages.source));
  }
  if (destPixels == nullptr || texelPixels == nullptr) return false;

  out->target.dest = PixelRows{destPixels, destPitch, -offX, -offY};
  out->target.read = ReadRows{destPixels, destPitch, -offX, -offY};
  out->target.area = box;
  out->texels = sourceCopied ? texelPixels
                             : texelPixels + static_cast<ptrdiff_t>(piece.surfaceY) * texelPitch +
                                   static_cast<ptrdiff_t>(piece.surfaceX) * out->bytes;
  out->texelPitch = texelPitch;
  return true;
}

}  // namespace

int G_DDraw_DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GraphRecord* graph,
                          int transparent, const Rect* clip) {
  ImageFrame f;
  if (graph == nullptr || BeginImageFrame(&f, graph->subHandles[0], PendingBatch::Draw) != 0) return -1;
  const int64_t minX = std::min({x1, x2, x3, x4}), maxX = std::max({x1, x2, x3, x4});
  const int64_t minY = std::min({y1, y2, y3, y4}), maxY = std::max({y1, y2, y3, y4});
  Rect box;
  if (!ClipBox(f, clip, minX - 2, minY - 2, maxX + 4, maxY + 4, &box)) return 0;

  TransformSurfaces surfaces;
  if (!LockSurfaces(f, box, kModiMessages, &surfaces)) return 0;
  const int w = graph->width, h = graph->height;
  const RasterVertex first[3] = {{x1, y1, 0, 0}, {x2, y2, w, 0}, {x3, y3, 0, h}};
  const RasterVertex second[3] = {{x2, y2, w, 0}, {x3, y3, 0, h}, {x4, y4, w, h}};
  // The second triangle reads the shared pixels as they were before the
  // first one drew.
  RasterTarget secondTarget = surfaces.target;
  std::optional<SharedPixels> shared;
  TriangleSetup a, b;
  if (surfaces.backgroundBeforeDrawing && SetUpTriangle(first, &a) == 0 && SetUpTriangle(second, &b) == 0) {
    shared.emplace(a, b, box, surfaces.bytes);
    if (!shared->Empty()) {
      shared->Keep(surfaces.target.read);
      secondTarget.shared = &*shared;
    }
  }
  RasterTriangle(first, graph, transparent, surfaces.target, surfaces.texels, surfaces.texelPitch, 0,
                 FlatColorScaling::BySpan);
  RasterTriangle(second, graph, transparent, secondTarget, surfaces.texels, surfaces.texelPitch, 0,
                 FlatColorScaling::BySpan);
  surfaces.locks.UnlockAll();
  return 0;
}

int G_DDraw_DrawModiGraphFloat(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                               GraphRecord* graph, int transparent) {
  const float in[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
  int out[8];
  for (int i = 0; i < 8; ++i) {
    // Truncation toward zero, defined only inside the int range.
    if (!(in[i] >= -2147483648.0f && in[i] < 2147483648.0f)) return -1;
    out[i] = static_cast<int>(in[i]);
  }
  return G_DDraw_DrawModiGraph(out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7], graph, transparent);
}

int G_DDraw_DrawRotaGraph(int x, int y, double scale, double angle, GraphRecord* graph, int transparent, int turn) {
  ImageFrame f;
  if (graph == nullptr || BeginImageFrame(&f, graph->subHandles[0], PendingBatch::Draw) != 0) return -1;
  const int w = graph->width, h = graph->height;
  RotatedPicture picture;
  if (!SetUpRotatedPicture(x, y, scale, angle, w, h, &picture)) return 0;

  if (turn != 0) {
    // Mirrored left to right: the top-right corner takes the top-left texel
    // corner, the top-left the top-right, and so on below.
    int c[8];
    const int order[4] = {3, 0, 2, 1};
    for (int i = 0; i < 4; ++i) {
      const FixedPoint64& p = picture.corners[order[i]];
      int64_t cx = p.x / (int64_t{1} << 18), cy = p.y / (int64_t{1} << 18);
      if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX) return 0;
      c[2 * i] = static_cast<int>(cx);
      c[2 * i + 1] = static_cast<int>(cy);
    }
    return G_DDraw_DrawModiGraph(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], graph, transparent);
  }

  Rect box;
  if (!ClipBox(f, nullptr, picture.boxLeft, picture.boxTop, picture.boxRight, picture.boxBottom, &box)) return 0;
  RotatedPlane plane;
  if (!SetUpRotatedPlane(x, y, scale, angle, w, h, picture, box, &plane)) return 0;

  TransformSurfaces surfaces;
  if (!LockSurfaces(f, box, kRotaMessages, &surfaces)) return 0;
  GraphSpans spans;
  if (ChooseGraphSpans(TransformWalker::Rotate, *graph, *f.piece, *f.record, transparent, surfaces.texels,
                       surfaces.texelPitch, plane.dudx, plane.dvdx, &spans)) {
    const RasterTarget& t = surfaces.target;
    WalkRotatedBox(plane, box, [&](int row, int left, int count, uint32_t u, uint32_t v) {
      spans.Draw(t.dest.At(left, row, surfaces.bytes), t.read.At(left, row, surfaces.bytes), count, u, v);
    });
  }
  surfaces.locks.UnlockAll();
  return 0;
}

namespace {

constexpr double kTexelFixedOne = 1 << 18;  // a texel in the spans' 14.18 positions
// The most texels one span may step through, so that its 14.18 positions,
// reckoned from the first texel it reads, stay within 32 bits.
constexpr double kRunSpanTexels = 8000.0;

// The 14.18 step of a run of `count` pixels (two or more) whose first lies
// at `first` (14.18) and whose last at `last` (texels), both from the texel
// the run is reckoned from: `step` rounded, moved as little as keeps the
// last pixel's stepped position inside the texel under it.  With the
// rounded step alone a last pixel a hair inside a texel could step past its
// edge: onto the neighbour, or off the texels the run reads, leaving the
// pixel unwritten.  Every stepped position lies between the first's and
// the last's, so the run keeps to the texels between its ends.
uint32_t RunStep(uint32_t first, double last, double step, int count) {
  int64_t d = std::lround(step * kTexelFixedOne);
  const auto fixedOne = static_cast<int64_t>(kTexelFixedOne);
  // `last` is not below 0: truncated, its texel.
  const int64_t lo = static_cast<int64_t>(last) * fixedOne, hi = lo + fixedOne - 1;
  const int64_t n = count - 1, reached = first + n * d;
  if (reached < lo || reached > hi) {
    auto floorDivide = [n](int64_t a) { return a / n - (a % n < 0 ? 1 : 0); };
    const int64_t least = -floorDivide(first - lo), most = floorDivide(hi - first);
    if (least <= most) d = std::clamp(d, least, most);
  }
  return static_cast<uint32_t>(static_cast<int32_t>(d));
}

// `count` pixels of one run from `dest`, the first showing texel position
// (gx, gy) of the graph and each next one (stepX, stepY) further.  The
// spans read the texels from the lowest the run reaches, so that graphs of
// more than 16384 texels a side fit their positions.
void DrawRun(const GraphSpans& spans, int bytes, uint8_t* dest, const uint8_t* read, int count, double gx, double gy,
             double stepX, double stepY) {
  const double lastX = gx + (count - 1) * stepX, lastY = gy + (count - 1) * stepY;
  const auto baseX = static_cast<uint32_t>(std::floor(std::min(gx, lastX)));
  const auto baseY = static_cast<uint32_t>(std::floor(std::min(gy, lastY)));
  GraphSpans run = spans;
  run.texels += static_cast<ptrdiff_t>(baseY) * spans.texelPitch + static_cast<ptrdiff_t>(baseX) * bytes;
  if (run.alpha != nullptr) run.alpha += static_cast<ptrdiff_t>(baseY) * spans.alphaPitch + baseX;
  run.width = spans.width - baseX;
  run.height = spans.height - baseY;
  const auto u = static_cast<uint32_t>((gx - baseX) * kTexelFixedOne);
  const auto v = static_cast<uint32_t>((gy - baseY) * kTexelFixedOne);
  // One pixel needs no step (the spans' is 0).
  if (count > 1) {
    run.du = RunStep(u, lastX - baseX, stepX, count);
    run.dv = RunStep(v, lastY - baseY, stepY, count);
  }
  run.Draw(dest, read, count, u, v);
}

}  // namespace

int DrawTileFillPixels(const TileFillGrid& grid, GraphRecord* graph, int transparent) {
  ImageFrame f;
  if (graph == nullptr || BeginImageFrame(&f, graph->subHandles[0], PendingBatch::Draw) != 0) return -1;
  const Rect& c = grid.clip;
  Rect box;
  if (!ClipBox(f, &c, c.left, c.top, c.right, c.bottom, &box)) return 0;
  TransformSurfaces surfaces;
  if (!LockSurfaces(f, box, kTileMessages, &surfaces)) return 0;
  GraphSpans spans;
  if (ChooseGraphSpans(TransformWalker::Rotate, *graph, *f.piece, *f.record, transparent, surfaces.texels,
                       surfaces.texelPitch, 0, 0, &spans)) {
    const RasterTarget& t = surfaces.target;
    const int bytes = surfaces.bytes;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right;) {
        TileFillRun run;
        if (!grid.RunAt(y, x, box.right, &run)) {
          x += run.count;
          continue;
        }
        const double step = std::max(std::fabs(run.stepX), std::fabs(run.stepY));
        int count = run.count;
        if (step * count > kRunSpanTexels) count = std::max(1, static_cast<int>(kRunSpanTexels / step));
        // The last pixel from its own position: stepped in 14.18 it might
        // pass the cell's edge, where a span finds no texel.
        if (count > 1) {
          DrawRun(spans, bytes, t.dest.At(x, y, bytes), t.read.At(x, y, bytes), count - 1, run.gx, run.gy, run.stepX,
                  run.stepY);
        }
        const int last = x + count - 1;
        DrawRun(spans, bytes, t.dest.At(last, y, bytes), t.read.At(last, y, bytes), 1, run.gx + (count - 1) * run.stepX,
                run.gy + (count - 1) * run.stepY, 0.0, 0.0);
        x += count;
      }
    }
  }
  surfaces.locks.UnlockAll();
  return 0;
}
