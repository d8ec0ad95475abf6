// The line walker on plain coordinates: the entry test against walking the
// uncut line pixel by pixel, the cut lines staying inside the area, and the
// one line stepping over both halves' ranges of steps.
#include "engine/graphics/software/line_walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/shapes/line_steps.h"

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
  }
  EXPECT_GT(entering, 1000);
}

// The line list's cut written out in double precision, the intercepts
// truncated to whole pixels, for a line that enters the area: its pixels.
std::vector<std::pair<int, int>> WholeCutReference(int x1, int y1, int x2, int y2, const Rect& r) {
  const double mx = y1 == y2 ? 0.0 : static_cast<double>(x2 - x1) / static_cast<double>(y2 - y1);
  const double my = x1 == x2 ? 0.0 : static_cast<double>(y2 - y1) / static_cast<double>(x2 - x1);
  volatile double product = y1 * mx;  // rounded to double before the sum
  const double x0 = std::trunc(x1 - product);
  product = my * x1;
  const double y0 = std::trunc(y1 - product);
  auto yAt = [&](int x) {
    volatile double rise = my * x;
    return static_cast<int>(y0 + rise);
  };
  auto xAt = [&](int y) {
    volatile double run = mx * y;
    return static_cast<int>(x0 + run);
  };
  if (x1 < r.left) {
    y1 = yAt(r.left), x1 = r.left;
  } else if (x1 >= r.right) {
    x1 = r.right - 1, y1 = yAt(x1);
  }
  if (x2 < r.left) {
    x2 = r.left - 1, y2 = yAt(x2);
  } else if (x2 >= r.right) {
    x2 = r.right, y2 = yAt(x2);
  }
  if (y1 < r.top) {
    y1 = r.top, x1 = xAt(r.top);
  } else if (y1 >= r.bottom) {
    y1 = r.bottom - 1, x1 = xAt(y1);
  }
  if (y2 < r.top) {
    x2 = xAt(r.top - 1), y2 = r.top - 1;
  } else if (y2 >= r.bottom) {
    x2 = xAt(r.bottom), y2 = r.bottom;
  }
  x1 = std::clamp(x1, r.left, r.right - 1);
  x2 = std::clamp(x2, r.left - 1, r.right);
  y1 = std::clamp(y1, r.top, r.bottom - 1);
  y2 = std::clamp(y2, r.top - 1, r.bottom);
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  LineWalk w{x1, y1, x2 < x1 ? -1 : 1, y2 < y1 ? -1 : 1, std::max(dx, dy), std::min(dx, dy), dx >= dy};
  return Pixels(w);
}

// The line list's cut follows that arithmetic: (-8, 54)-(12, -36) ends on
// x0 = 4, which extended precision makes 3.999...; and random lines.
TEST(LineWalker, WholeInterceptsAreComputedInDoublePrecision) {
  const Rect screen{0, 0, 640, 480}, small{0, 0, 100, 80};
  LineWalk w;
  ASSERT_TRUE(ClipLine(-8, 54, 12, -36, screen, LineIntercepts::Whole, &w));
  EXPECT_EQ(Pixels(w), WholeCutReference(-8, 54, 12, -36, screen));
  EXPECT_EQ(Pixels(w).back(), std::make_pair(3, 0));

  std::mt19937 rng(5);
  std::uniform_int_distribution<int> coord(-200, 300);
  for (int i = 0; i < 40000; ++i) {
    int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    if (!ClipLine(x1, y1, x2, y2, small, LineIntercepts::Whole, &w)) continue;
    ASSERT_EQ(Pixels(w), WholeCutReference(x1, y1, x2, y2, small)) << x1 << "," << y1 << " " << x2 << "," << y2;
  }
}

// One stepping, two ranges of steps: the 3D device keeps a line's own steps
// and leaves out the pixels outside the area, the software renderer steps
// the line cut to the area from its new start.  The two agree on a line
// that starts inside and may differ on one that enters from outside.
TEST(LineWalker, BothHalvesStepOneRuleFromTheirOwnFirstStep) {
  using Path = std::vector<std::pair<int, int>>;
  const Rect area{0, 0, 10, 8};
  struct Case {
    Rect line;  // the start point and the end point
    Path device, software;
  };
  const Case cases[] = {
      {{2, 1, 8, 4},
       {{2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}},
       {{2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}}},
      {{-3, 0, 6, 5},
       {{0, 1}, {1, 2}, {2, 2}, {3, 3}, {4, 3}, {5, 4}},
       {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 4}}},
      {{9, 7, -4, 1},
       {{9, 7}, {8, 7}, {7, 7}, {6, 6}, {5, 6}, {4, 5}, {3, 5}, {2, 4}, {1, 4}, {0, 3}},
       {{9, 7}, {8, 7}, {7, 6}, {6, 6}, {5, 5}, {4, 5}, {3, 4}, {2, 4}, {1, 3}, {0, 3}}},
      {{3, -6, 5, 12},
       {{3, 0}, {3, 1}, {3, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}},
       {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}}},
  };
  for (const auto& [l, expectedDevice, expectedSoftware] : cases) {
    Path device;
    auto add = [&](int64_t x, int64_t y) { device.push_back({static_cast<int>(x), static_cast<int>(y)}); };
    platform::linesteps::pixels(platform::linesteps::inside(l.left, l.top, l.right, l.bottom, area), add);
    EXPECT_EQ(device, expectedDevice) << l.left << "," << l.top << " " << l.right << "," << l.bottom;
    LineWalk w;
    ASSERT_TRUE(ClipLine(l.left, l.top, l.right, l.bottom, area, LineIntercepts::Exact, &w));
    EXPECT_EQ(Pixels(w), expectedSoftware) << l.left << "," << l.top << " " << l.right << "," << l.bottom;
  }
}

// A cut line's steps inside a clip box, found without walking the others,
// are its pixels inside that box, in order: random end points over the
// whole int range and one beyond, near the area and on its edges, against
// clip boxes inside the area, across its edges and empty.
TEST(LineWalker, StepsInsideAClipBoxAreThePixelsWalkedThere) {
  const Rect area{-20, 10, 300, 200};
  std::mt19937 rng(13);
  std::uniform_int_distribution<int64_t> anywhere(int64_t{INT_MIN} - 1, INT_MAX), near(-80, 380), pick(0, 5);
  std::uniform_int_distribution<int> edge(-40, 320);
  auto coordinate = [&] {
    switch (pick(rng)) {
      case 0:
        return anywhere(rng);
      case 1:
        return pick(rng) < 3 ? int64_t{INT_MIN} : int64_t{INT_MAX};
      default:
        return near(rng);
    }
  };
  int drawn = 0, cut = 0;
  for (int i = 0; i < 20000; ++i) {
    const int64_t x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
    LineWalk w;
    if (!ClipLine(x1, y1, x2, y2, area, i % 2 == 0 ? LineIntercepts::Exact : LineIntercepts::Whole, &w)) continue;
    int l = edge(rng), t = edge(rng), r = edge(rng), b = edge(rng);
    if (i % 3 == 0) l = area.left + 7, t = area.top + 3, r = area.right - 5, b = area.bottom - 9;
    const Rect clip{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    std::vector<std::pair<int, int>> want, got;
    WalkLine(w, [&](int x, int y) {
      if (Inside(clip, x, y)) want.push_back({x, y});
    });
    platform::linesteps::pixels(WalkStepsInside(w, clip), [&](int64_t x, int64_t y) {
      got.push_back({static_cast<int>(x), static_cast<int>(y)});
    });
    ASSERT_EQ(got, want) << x1 << "," << y1 << " " << x2 << "," << y2 << " clip " << clip.left << "," << clip.top << ","
                         << clip.right << "," << clip.bottom;
    ++drawn;
    cut += !want.empty() && static_cast<int>(want.size()) < w.major;
  }
  EXPECT_GT(drawn, 3000);
  EXPECT_GT(cut, 1000);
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
