// The textured spans of a graph drawn by the triangle walk or the rotated
// walk: the image-transform kernel chosen once per call for the walker, with
// the piece's texels, alpha plane and texel bounds, run over one row of
// pixels at a time with the row's texel coordinates at its first pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/graphics/software/transform_kernels.h"

struct BmpData;
struct GraphRecord;
struct SurfaceRecord;

struct GraphSpans {
  TransformKernel kernel;
  const uint8_t* texels;  // texel (0, 0)
  ptrdiff_t texelPitch;
  const uint8_t* alpha;  // the plane's byte of texel (0, 0); null without a plane
  ptrdiff_t alphaPitch;
  uint32_t width;  // the texel bounds: the graph's and the piece's
  uint32_t height;
  uint32_t du;  // 14.18 texels per pixel along a row
  uint32_t dv;

  // `count` pixels from `dest`, d read at `read`, the first showing the
  // texel at (u, v).
  void Draw(uint8_t* dest, const uint8_t* read, int count, uint32_t u, uint32_t v) const {
    TransformSpan span{dest,
                       read,
                       count,
                       static_cast<int32_t>(u),
                       static_cast<int32_t>(v),
                       static_cast<int32_t>(du),
                       static_cast<int32_t>(dv),
                       width,
                       height,
                       texels,
                       texelPitch,
                       alpha,
                       alphaPitch};
    RunSpan(kernel, span);
  }
};

// The spans of a call drawing `graph` (its piece and the piece's surface)
// with the renderer's drawing state, its texels read at `texels`; false when
// the screen, mode or settings draw nothing.  On 8-bit screens any non-zero
// `transparent` skips index 0; on the others exactly 1 keys out the colour
// key.
bool ChooseGraphSpans(TransformWalker walker, const GraphRecord& graph, const BmpData& piece,
                      const SurfaceRecord& record, int transparent, const uint8_t* texels, ptrdiff_t texelPitch,
                      uint32_t du, uint32_t dv, GraphSpans* out);
