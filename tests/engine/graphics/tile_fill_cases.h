// The tile fills both halves are checked with: fills inside, across and
// beside the draw area of a 64 x 48 screen, with where their pixels land,
// at scales that take each way of drawing them.
#pragma once

#include <gtest/gtest.h>

#include "engine/base/engine_types.h"

namespace tilefill {

constexpr int kScreenWidth = 64, kScreenHeight = 48;
constexpr Rect kArea{10, 10, 30, 30};

struct Case {
  Rect fill;
  double angle;
  Rect lit;  // every pixel of it lit when the fill is not turned
};

inline constexpr Case kCases[] = {
    {{0, 0, 64, 48}, 0.0, kArea},
    {{20, 0, 64, 15}, 0.0, {20, 10, 30, 15}},
    {{0, 0, 64, 48}, 0.3, kArea},
    {{40, 40, 60, 48}, 0.0, {}},  // beside the area: nothing
    // Every edge of the rectangle inside the area.
    {{12, 13, 27, 26}, 0.0, {12, 13, 27, 26}},
    {{12, 13, 27, 26}, 0.3, {12, 13, 27, 26}},
};

// Scales of an 8 x 8 graph that take each way of drawing a fill: cells of
// 8 pixels (quads, or cells stretched onto the rectangle), cells far below
// a pixel (a point a pixel on the 3D half) and cells far larger than the
// screen (the parts of them that cover the rectangle, or pixel by pixel).
inline constexpr double kScales[] = {1.0, 0.01, 5000.0};

// Checks that the screen's lit pixels (`pixel(x, y)` not 0) lie inside the
// case's rectangle and fill it.
template <class PixelAt>
void ExpectLitAsTheCaseSays(const Case& c, PixelAt pixel) {
  const int index = static_cast<int>(&c - kCases);
  int inside = 0, outside = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (pixel(x, y) == 0) continue;
      (x >= c.lit.left && x < c.lit.right && y >= c.lit.top && y < c.lit.bottom ? inside : outside) += 1;
    }
  }
  EXPECT_EQ(outside, 0) << index;
  EXPECT_EQ(inside, c.lit.width() * c.lit.height()) << index;
}

}  // namespace tilefill
