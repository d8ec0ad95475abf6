// The turned picture's set-up and inverse mapping: where each texel lands at
// angle 0 and scale 1, at scale 2 and after a quarter turn, a graph one
// pixel high, and the scales and angles that give no picture.
#include "engine/graphics/software/rotated_walk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <utility>

namespace {

using Texel = std::pair<uint32_t, uint32_t>;
using Shown = std::map<std::pair<int, int>, Texel>;

// The texel every pixel of the (unclipped) box shows.
Shown Draw(int x, int y, double scale, double angle, int w, int h) {
  Shown out;
  RotatedPicture p;
  if (!SetUpRotatedPicture(x, y, scale, angle, w, h, &p)) return out;
  Rect box{static_cast<int>(p.boxLeft), static_cast<int>(p.boxTop), static_cast<int>(p.boxRight),
           static_cast<int>(p.boxBottom)};
  RotatedPlane plane;
  if (!SetUpRotatedPlane(x, y, scale, angle, w, h, p, box, &plane)) return out;
  WalkRotatedBox(plane, box, [&](int py, int px, int count, uint32_t u, uint32_t v) {
    for (int i = 0; i < count; ++i, u += plane.dudx, v += plane.dvdx) {
      if ((u >> 18) < static_cast<uint32_t>(w) && (v >> 18) < static_cast<uint32_t>(h)) {
        out[{px + i, py}] = {u >> 18, v >> 18};
      }
    }
  });
  return out;
}

TEST(RotatedWalk, UnturnedPicturesLandAroundTheirCentre) {
  for (auto [w, h] : {std::pair{1, 1}, std::pair{4, 3}, std::pair{5, 6}, std::pair{16, 1}, std::pair{1, 7}}) {
    Shown shown = Draw(20, 30, 1.0, 0.0, w, h);
    ASSERT_EQ(shown.size(), static_cast<size_t>(w * h)) << w << "x" << h;
    for (int tv = 0; tv < h; ++tv) {
      for (int tu = 0; tu < w; ++tu) {
        auto it = shown.find({20 - (w >> 1) + tu, 30 - (h >> 1) + tv});
        ASSERT_NE(it, shown.end()) << w << "x" << h << " texel " << tu << "," << tv;
        EXPECT_EQ(it->second, (Texel{static_cast<uint32_t>(tu), static_cast<uint32_t>(tv)}));
      }
    }
  }
}

TEST(RotatedWalk, ScaleTwoCoversTwoByTwoPixelsPerTexel) {
  const int w = 6, h = 4;
  Shown shown = Draw(50, 40, 2.0, 0.0, w, h);
  ASSERT_EQ(shown.size(), static_cast<size_t>(4 * w * h));
  for (const auto& [pixel, texel] : shown) {
    EXPECT_EQ(texel.first, static_cast<uint32_t>((pixel.first - (50 - w)) / 2));
    EXPECT_EQ(texel.second, static_cast<uint32_t>((pixel.second - (40 - h)) / 2));
  }
  EXPECT_EQ(shown.begin()->first.first, 50 - w);  // no extra column left of the picture
}

TEST(RotatedWalk, AQuarterTurnPutsTheTopEdgeOnTheRight) {
  const int w = 8, h = 4;
  Shown shown = Draw(50, 50, 1.0, std::numbers::pi / 2, w, h);
  ASSERT_GE(shown.size(), static_cast<size_t>((w - 1) * (h - 1)));
  int rightmost = INT32_MIN;
  for (const auto& [pixel, texel] : shown) rightmost = std::max(rightmost, pixel.first);
  for (const auto& [pixel, texel] : shown) {
    if (pixel.first == rightmost) {
      EXPECT_EQ(texel.second, 0u);  // texel row 0 on the right
    }
  }
  // Going down the screen walks along the texel columns.
  auto top = shown.begin()->first;
  for (const auto& [pixel, texel] : shown) {
    if (pixel.first == top.first) {
      EXPECT_EQ(texel.first, static_cast<uint32_t>(pixel.second - top.second));
    }
  }
}

TEST(RotatedWalk, OnePixelHighGraphsDrawTheirRowOnTheCentreRow) {
  Shown shown = Draw(10, 10, 1.0, 0.0, 9, 1);
  ASSERT_EQ(shown.size(), 9u);
  for (const auto& [pixel, texel] : shown) {
    EXPECT_EQ(pixel.second, 10);
    EXPECT_EQ(texel.first, static_cast<uint32_t>(pixel.first - 6));
  }
}

TEST(RotatedWalk, ScalesAndAnglesWithoutAPictureAreRefused) {
  RotatedPicture p;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(SetUpRotatedPicture(0, 0, 0.0, 0.0, 8, 8, &p));
  EXPECT_FALSE(SetUpRotatedPicture(0, 0, nan, 0.0, 8, 8, &p));
  EXPECT_FALSE(SetUpRotatedPicture(0, 0, 1.0, inf, 8, 8, &p));
  EXPECT_FALSE(SetUpRotatedPicture(0, 0, 1e-9, 0.3, 8, 8, &p));   // steps beyond 32 bits
  EXPECT_FALSE(SetUpRotatedPicture(0, 0, 1e300, 0.3, 8, 8, &p));  // half sizes beyond the limit
  // A huge scale that fits: the whole box shows the centre texel.
  ASSERT_TRUE(SetUpRotatedPicture(INT32_MAX, INT32_MIN, 1e9, 0.3, 8, 8, &p));
  Rect box{0, 0, 64, 48};
  RotatedPlane plane;
  ASSERT_TRUE(SetUpRotatedPlane(INT32_MAX, INT32_MIN, 1e9, 0.3, 8, 8, p, box, &plane));
  // A small scale whose steps fit but whose plane values at a far box would not.
  ASSERT_TRUE(SetUpRotatedPicture(0, 0, 0.01, 0.0, 8, 8, &p));
  EXPECT_FALSE(SetUpRotatedPlane(0, 0, 0.01, 0.0, 8, 8, p, Rect{0, 0, 100000, 10}, &plane));
  EXPECT_TRUE(SetUpRotatedPlane(0, 0, 0.01, 0.0, 8, 8, p, Rect{-2, -2, 4, 4}, &plane));
}

}  // namespace
