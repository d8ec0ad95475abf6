// The set-up of a graph drawn scaled and turned about a centre: the rotation
// constants, the four corners of the turned picture, the box that bounds it,
// and the inverse mapping of the box's pixels into the texture in 14.18
// fixed point (each row starting from an accumulated row start, u and v
// stepped per pixel).  Products are taken in 64 bits and every value the
// walk steps through is checked to fit in 32 bits before anything is drawn:
// a scale or angle for which it would not gives no picture.
#pragma once

#include <cstdint>

#include "engine/base/engine_types.h"

// A corner of the turned picture in 14.18, about the centre's pixel corner.
struct FixedPoint64 {
  int64_t x;
  int64_t y;
};

struct RotatedPicture {
  // The corners in the order top-left, bottom-left, bottom-right, top-right.
  FixedPoint64 corners[4];
  // The box: the corners' whole-pixel extent with a margin of 2 left and
  // above and 4 right and below; right and bottom exclusive.
  int64_t boxLeft;
  int64_t boxTop;
  int64_t boxRight;
  int64_t boxBottom;
  int32_t dudx;
  int32_t dvdx;
};

// The corners and the box of a graph of width x height at centre (x, y)
// turned by `angle` radians and scaled by `scale`.  false when the scale is
// 0 or either value is not finite, or the picture is too large for the
// arithmetic (half sizes beyond 2^42 pixels, steps beyond 32 bits).
bool SetUpRotatedPicture(int x, int y, double scale, double angle, int width, int height, RotatedPicture* out);

// The inverse mapping over a box (draw-area coordinates, right and bottom
// exclusive, not empty): u and v at the box's top-left pixel and their steps
// per row and per pixel.  A pixel is sampled at its top-left corner.
struct RotatedPlane {
  uint32_t u;
  uint32_t v;
  uint32_t dudx;
  uint32_t dvdx;
  uint32_t dudy;
  uint32_t dvdy;
};

// false when a plane value at a corner of the box leaves the 32-bit range.
bool SetUpRotatedPlane(int x, int y, double scale, double angle, int width, int height, const RotatedPicture& picture,
                       const Rect& box, RotatedPlane* out);

// Calls row(y, x, count, u, v) for every row of the box, with the row's
// texel coordinates at its first pixel.
template <class Row>
void WalkRotatedBox(const RotatedPlane& plane, const Rect& box, Row&& row) {
  uint32_t u = plane.u, v = plane.v;
  for (int y = box.top; y < box.bottom; ++y, u += plane.dudy, v += plane.dvdy) {
    row(y, box.left, box.right - box.left, u, v);
  }
}
