// The texels of a stretched walk's rows: which texel each pixel of a row
// shows (the same for every row of a walk), and the buffers that the wide
// rows of the rules with wide forms spread them into.  Made once per call,
// out of line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/graphics/software/transform_kernels.h"

namespace transformkernel {

// A run of a row: the texel (counted in texel steps from the row's first)
// and how many pixels show it.
struct TexelRun {
  int32_t texel;
  int32_t pixels;
};

// The runs of every row of `w`.
std::vector<TexelRun> RunsOf(const StretchWalk& w);

// Where the texel of each pixel of a row lies, `step` bytes a texel from the
// row's first.
std::vector<ptrdiff_t> OffsetsOf(const std::vector<TexelRun>& runs, int step);

// One row of pixels whose texels are spread one per pixel.
struct WideRowPixels {
  const uint8_t* texels;  // the texel of each pixel
  const uint8_t* alpha;   // the alpha byte of each pixel; null without a plane
  uint8_t* dest;
  const uint8_t* read;  // where d is read
  int width;
};

// Where the texel (and the alpha byte) of each pixel of a stretched walk's
// rows lies, and buffers for a row's texels (and alpha bytes) spread one
// per pixel, made out of line for the wide rows of a walk of `bytes`-byte
// pixels.
class SpreadBuffers {
 public:
  SpreadBuffers(const StretchWalk& walk, int bytes, bool plane);
  ~SpreadBuffers();
  SpreadBuffers(const SpreadBuffers&) = delete;
  SpreadBuffers& operator=(const SpreadBuffers&) = delete;

  const ptrdiff_t* texelAt;  // of each pixel, from the row's first texel
  const ptrdiff_t* alphaAt;  // of each pixel, from the row's first alpha byte; null without a plane
  uint8_t* texels;           // the texel of each pixel of a row
  uint8_t* alpha;            // the alpha byte of each pixel of a row; null without a plane

 private:
  std::vector<ptrdiff_t> texelAt_, alphaAt_;
  std::vector<uint8_t> texels_, alpha_;
};

}  // namespace transformkernel
