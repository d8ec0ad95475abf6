// The software triangle of the DirectDraw back end: one triangle filled into
// surfaces its caller has locked, textured from a graph's first piece
// (affinely, each corner carrying a texel position) or flat in one colour,
// with the blend state of the draw screen, cut to the draw area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/base/engine_types.h"
#include "engine/graphics/software/flat_kernels.h"
#include "engine/graphics/software/triangle_walk.h"

struct GraphRecord;
class SharedPixels;

// `dst` and `copy` point at pixel (0, 0) of the draw-area coordinates (the
// copy holds the destination's current values under the triangle; it may be
// the destination); `src` at texel (0, 0) of the piece.  With a graph the
// triangle is textured (transparent: exactly 1 keys out the colour key; on
// 8 bits any non-zero value skips index 0); without one it is filled with
// `colour`, a screen pixel value.  0 when the triangle was walked (also when
// nothing was visible or the settings draw nothing), -1 without a DirectDraw
// object, for a graph without a valid piece inside its surface, or for
// corners on one line.
int G_DDraw_RasterTriangle(const RasterVertex* vertices, const GraphRecord* graph, int transparent, uint8_t* dst,
                           int dstPitch, const uint8_t* src, int srcPitch, const uint8_t* copy, int copyPitch,
                           uint32_t colour, FlatColorScaling scaling = FlatColorScaling::BySpan);

// Rows of pixels whose pixel (left, top) of the draw-area coordinates lies
// at `base`.
template <class Byte>
struct PixelRowsOf {
  Byte* base;
  ptrdiff_t pitch;
  int left;
  int top;

  Byte* At(int x, int y, int bytes) const {
    return base + (static_cast<ptrdiff_t>(y) - top) * pitch + (static_cast<ptrdiff_t>(x) - left) * bytes;
  }
};
using PixelRows = PixelRowsOf<uint8_t>;
using ReadRows = PixelRowsOf<const uint8_t>;

// Where a triangle lands: the destination, where its current values are read
// (the destination or a copy covering every pixel the triangle may draw) and
// the pixels that may be drawn (inside the draw area and both surfaces).  A
// free quad's second triangle may read some of them aside (`shared`, built
// over the same area; textured triangles only).
struct RasterTarget {
  PixelRows dest;
  ReadRows read;
  Rect area;
  const SharedPixels* shared = nullptr;
};

// The same with the surfaces and the drawn pixels given apart.
int RasterTriangle(const RasterVertex* vertices, const GraphRecord* graph, int transparent, const RasterTarget& target,
                   const uint8_t* src, int srcPitch, uint32_t colour, FlatColorScaling scaling);
