// The software triangle: the checks, the choice of the span loop and the
// walk.  Relies on the DirectDraw renderer's state (draw screen, screen
// format, multiply table, graph pieces), the surface table and the screen
// colours.
#include "engine/graphics/software/raster_triangle.h"

#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/software/flat_kernels.h"
#include "engine/graphics/software/graph_spans.h"
#include "engine/graphics/software/quad_shared_pixels.h"
#include "engine/graphics/surface_table.h"

namespace {

void RasterFlat(const TriangleSetup& t, const DirectDrawState& s, PixelLayout layout, const RasterTarget& target,
                uint32_t colour, FlatColorScaling scaling) {
  const DrawScreenState& ds = *s.drawScreen;
  FlatBlend blend = ChooseTriangleSpan(layout, s.screenFormat, ds.blendMode, ds.blendParam, s.fastBlend,
                                       ds.modulateColor, colour, &s.multiplyTable[0][0], scaling);
  // A null span means there is nothing to write, so the return comes before the walk, which would
  // otherwise call through it.
  if (blend.span == nullptr) return;
  const int bytes = s.screenBits / 8;
  WalkTriangle(t, target.area, [&](int y, int x, int count) {
    blend.span(blend, target.dest.At(x, y, bytes), target.read.At(x, y, bytes), count);
  });
}

}  // namespace

// Every check comes before the first pixel is written, so a refused call leaves the destination
// untouched. The order also decides the answer: the tests that give -1 run before the layout and
// kernel choices that give 0.
int RasterTriangle(const RasterVertex* vertices, const GraphRecord* graph, int transparent, const RasterTarget& target,
                   const uint8_t* src, int srcPitch, uint32_t colour, FlatColorScaling scaling) {
  const DirectDrawState& s = DirectDraw();
  if (s.object == nullptr || s.drawScreen == nullptr) return -1;
  const BmpData* piece = nullptr;
  const SurfaceRecord* record = nullptr;
  if (graph != nullptr) {
    piece = s.bmpData.Get(graph->subHandles[0]);
    if (piece == nullptr) return -1;
    record = GetSurfaceRecord(piece->surface);
    // The piece's right and bottom edges are held against the surface because the texels are read
    // from it: a piece at surfaceX 200 and 64 wide ends at 264, so a surface 256 wide refuses it.
    if (record == nullptr || record->surface == nullptr || piece->surfaceX + piece->width > record->surface->width() ||
        piece->surfaceY + piece->height > record->surface->height()) {
      return -1;
    }
  }
  TriangleSetup t;
  // Corners on one line give -1 even on a screen whose layout is unsupported, since this test
  // precedes the layout's.
  if (SetUpTriangle(vertices, &t) != 0) return -1;
  const PixelLayout layout = ClassifyScreenLayout(s.screenBits, s.screenFormat);
  if (layout == PixelLayout::Unsupported) return 0;
  if (graph == nullptr) {
    RasterFlat(t, s, layout, target, colour, scaling);
    return 0;
  }

  GraphSpans spans;
  if (!ChooseGraphSpans(TransformWalker::Triangle, *graph, *piece, *record, transparent, src, srcPitch, t.dudx, t.dvdx,
                        &spans)) {
    return 0;
  }
  const int bytes = s.screenBits / 8;
  WalkTriangle(t, target.area, [&](int y, int x, int count) {
    // Texel coordinates are worked out at the piece's own first pixel, not at the span's. Split
    // may cut a span in up to three: pixels 10 to 19 with 14 and 15 shared are drawn as 10-13,
    // 14-15 and 16-19, and taking u and v at x would restart the texture in each piece.
    auto draw = [&](int from, int n, const uint8_t* read) {
      spans.Draw(target.dest.At(from, y, bytes), read, n, t.UAt(from, y), t.VAt(from, y));
    };
    if (target.shared != nullptr) {
      target.shared->Split(y, x, count, target.read, draw);
    } else {
      draw(x, count, target.read.At(x, y, bytes));
    }
  });
  return 0;
}

int G_DDraw_RasterTriangle(const RasterVertex* vertices, const GraphRecord* graph, int transparent, uint8_t* dst,
                           int dstPitch, const uint8_t* src, int srcPitch, const uint8_t* copy, int copyPitch,
                           uint32_t colour, FlatColorScaling scaling) {
  const DrawScreenState* ds = DirectDraw().drawScreen;
  // Without a draw screen the area is left empty; RasterTriangle then makes the refusal itself.
  Rect area = ds != nullptr ? ds->drawArea : Rect{};
  // Both row sets have their origin at (0, 0) because the caller's pointers already stand at that
  // pixel. `shared` stays null, so the whole background is read from `copy`.
  RasterTarget target{{dst, dstPitch, 0, 0}, {copy, copyPitch, 0, 0}, area};
  return RasterTriangle(vertices, graph, transparent, target, src, srcPitch, colour, scaling);
}
