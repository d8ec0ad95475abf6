// The block that a pixel conversion walks, and the fixed conversions a
// vector of pixels at a time, made in the files of each vector width
// (pixel_convert_w16.cpp, _w32, _w64; the loops in pixel_convert_wide.inc)
// and picked by pixel_convert.cpp (FixedWideFor, SplitAlphaWideFor).
#pragma once

#include <cstdint>

#include "platform/cpu_vectors.h"
#include "platform/pixel/pixel_layout.h"
#include "platform/pixel/wide_for.h"

namespace pixelconvert {

// The rectangle of one conversion: the source's from (left, top), the
// destination's at (x, y), mirrored left to right where `mirror`.
struct Block {
  const uint8_t* source;
  int sourcePitch;
  const uint8_t* plane;
  int planePitch;
  uint8_t* dest;
  int destPitch;
  int x, y, left, top, width, height;
  bool mirror;
};

// 24- or 32-bit pixels to a fixed screen (Rgb565, Rgb555, Rgb888), not
// mirrored; their alpha byte (at alphaShift) into an 8-bit plane.
#define PIXEL_CONVERT_WIDE_OF_WIDTH(ns)                    \
  namespace ns {                                           \
  template <int SourceBytes, PixelLayout Screen>           \
  void ConvertFixedWide(const Block& block);               \
  template <int SourceBytes>                               \
  void SplitAlphaWide(const Block& block, int alphaShift); \
  }
PIXEL_FOR_EVERY_WIDTH(PIXEL_CONVERT_WIDE_OF_WIDTH)
#undef PIXEL_CONVERT_WIDE_OF_WIDTH

// The loops above that pixel_convert.cpp runs with vectors of `width`, for
// 24- or 32-bit pixels (sourceBytes 3 or 4).
using FixedWideLoop = void (*)(const Block& block);
using SplitAlphaWideLoop = void (*)(const Block& block, int alphaShift);
FixedWideLoop FixedWideFor(platform::cpu::VectorWidth width, int sourceBytes, PixelLayout screen);
SplitAlphaWideLoop SplitAlphaWideFor(platform::cpu::VectorWidth width, int sourceBytes);

}  // namespace pixelconvert
