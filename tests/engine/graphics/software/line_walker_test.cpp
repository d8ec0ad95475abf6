// The line walker on plain coordinates: the entry test against walking the
// uncut line pixel by pixel, and the cut lines staying inside the area.
#include "engine/graphics/software/line_walker.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace {

bool Inside(const Rect& a, int64_t x, int64_t y) { return x >= a.left && x < a.right && y >= a.top && y < a.bottom; }

// Walks the uncut line and says whether any of its pixels is inside.
bool WalkEnters(int x1, int y1, int x2, int y2, const Rect& area) {
  LineWalk w{x1, y1, x2 < x1 ? -1 : 1, y2 < y1 ? -1 : 1, 0, 0, true};
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  w.xMajor = dx >= dy;
  w.major = std::max(dx, dy);
  w.minor = std::min(dx, dy);
  bool in = false;
  WalkLine(w, [&](int x, int y) { in = in || Inside(area, x, y); });
  return in;
}

std::vector<std::pair<int, int>> Pixels(const LineWalk& w) {
  std::vector<std::pair<int, int>> out;
  WalkLine(w, [&](int x, int y) { out.push_back({x, y}); });
  return out;
}

// Random lines around a 100 x 80 area: a line is drawn exactly when its
// uncut stepping has a pixel inside, and every drawn pixel is inside.
TEST(LineWalker, DrawsExactlyTheLinesThatEnterAndStaysInside) {
  const Rect area{0, 0, 100, 80};
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-200, 300);
  int entering = 0;
  for (int i = 0; i < 40000; ++i) {
    int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    bool enters = WalkEnters(x1, y1, x2, y2, area);
    ASSERT_EQ(LineEntersArea(x1, y1, x2, y2, area), enters) << x1 << "," << y1 << " " << x2 << "," << y2;
    LineWalk w;
    bool drawn = ClipLine(x1, y1, x2, y2, area, i % 2 == 0 ? LineIntercepts::Exact : LineIntercepts::Whole, &w);
    ASSERT_EQ(drawn, enters) << x1 << "," << y1 << " " << x2 << "," << y2;
    if (!drawn) continue;
    ++entering;
    auto pixels = Pixels(w);
    ASSERT_FALSE(pixels.empty());
    for (auto [x, y] : pixels) ASSERT_TRUE(Inside(area, x, y)) << x1 << "," << y1 << " " << x2 << "," << y2;
    Rect b = LineWalkBounds(w);
    for (auto [x, y] : pixels) ASSERT_TRUE(Inside(b, x, y));
  }
  EXPECT_GT(entering, 1000);
}

TEST(LineWalker, CutsAndEdgeCases) {
  const Rect area{0, 0, 640, 480};
  LineWalk w;
  // A line passing the area outside its corner draws nothing.
  EXPECT_FALSE(ClipLine(-5, 3, 3, -5, area, LineIntercepts::Exact, &w));
  // A line across the area from beyond one corner to beyond the other is
  // drawn, cut where its truncated intercepts put the edges.
  ASSERT_TRUE(ClipLine(-10, -10, 700, 500, area, LineIntercepts::Whole, &w));
  EXPECT_EQ(w.x, 3);
  EXPECT_EQ(w.y, 0);
  // A start left of the area starts on its left column, at the truncated row.
  ASSERT_TRUE(ClipLine(-10, 0, 20, 3, area, LineIntercepts::Exact, &w));
  EXPECT_EQ(w.x, 0);
  EXPECT_EQ(w.y, 1);
  EXPECT_FALSE(ClipLine(10, 10, 10, 10, area, LineIntercepts::Exact, &w));
  EXPECT_FALSE(ClipLine(700, 10, 800, 20, area, LineIntercepts::Exact, &w));

  // End points at the limits of int and one beyond (a rectangle's edge
  // before INT_MIN): defined arithmetic, pixels inside.
  const int64_t lim[] = {int64_t{INT_MIN} - 1, INT_MIN, INT_MIN + 1, -1, 0, 1, 300, INT_MAX - 1, INT_MAX};
  for (int64_t x1 : lim)
    for (int64_t y1 : lim)
      for (int64_t x2 : lim)
        for (int64_t y2 : lim) {
          for (auto mode : {LineIntercepts::Exact, LineIntercepts::Whole}) {
            if (!ClipLine(x1, y1, x2, y2, area, mode, &w)) continue;
            ASSERT_LE(w.major, 641);
            for (auto [x, y] : Pixels(w)) ASSERT_TRUE(Inside(area, x, y)) << x1 << "," << y1 << " " << x2 << "," << y2;
          }
        }
}

}  // namespace
