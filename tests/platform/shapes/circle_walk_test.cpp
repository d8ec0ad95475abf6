// The circle's walks against plain stepping of the whole octant: the closed
// form of a step's state, the points and rows inside a clip box for circles
// passing through it at any radius, and how many steps far-away circles
// take.
#include "platform/shapes/circle_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using circlewalk::Box;
using circlewalk::Octant;
using Point = std::pair<int64_t, int64_t>;

bool Inside(const Box& b, int64_t x, int64_t y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; }

auto State(const Octant& o) { return std::make_tuple(o.r, o.dx, o.dy, o.d); }

TEST(CircleWalk, ClosedFormStatesMatchTheStepping) {
  for (int64_t r = 0; r <= 1500; ++r) {
    const int64_t last = circlewalk::LastExactStep(r);
    Octant o = circlewalk::Start(r);
    o.Next();
    for (; o.dy >= o.dx; o.Next()) {
      if (o.dx <= last) {
        ASSERT_EQ(State(circlewalk::At(r, o.dx)), State(o)) << "r " << r;
      }
    }
    // The closed form holds until a few steps before the octant ends.
    if (r >= 2) {
      ASSERT_LE(o.dx - last, 3) << "r " << r;
    }
  }
  std::mt19937_64 rng(3);
  for (int i = 0; i < 3000; ++i) {
    const int64_t r = std::uniform_int_distribution<int64_t>(2000, INT_MAX)(rng);
    const int64_t last = circlewalk::LastExactStep(r);
    const int64_t n = std::uniform_int_distribution<int64_t>(0, 300)(rng);
    const int64_t k = i % 3 == 0 ? last - n : std::uniform_int_distribution<int64_t>(1, last - n)(rng);
    Octant o = circlewalk::At(r, k);
    for (int64_t j = 0; j < n; ++j) o.Next();
    ASSERT_EQ(State(o), State(circlewalk::At(r, k + n))) << "r " << r << " k " << k << " n " << n;
    ASSERT_GE(o.dy, o.dx + 1);
  }
}

// The whole octant stepped one step at a time, nothing skipped: the points
// inside the box, in order of position, repeats kept.
std::vector<Point> PlainOutline(const Box& b, int64_t x, int64_t y, int64_t r) {
  std::vector<Point> out;
  auto point = [&](int64_t px, int64_t py) {
    if (Inside(b, px, py)) out.push_back({px, py});
  };
  point(x - r, y);
  point(x + r, y);
  point(x, y + r);
  point(x, y - r);
  Octant o = circlewalk::Start(r);
  for (o.Next(); o.dy >= o.dx; o.Next()) {
    point(x - o.dy, y + o.dx);
    point(x + o.dy, y + o.dx);
    point(x - o.dy, y - o.dx);
    point(x + o.dy, y - o.dx);
    point(x - o.dx, y + o.dy);
    point(x + o.dx, y + o.dy);
    point(x - o.dx, y - o.dy);
    point(x + o.dx, y - o.dy);
  }
  std::sort(out.begin(), out.end());
  return out;
}

using Rows = std::map<int64_t, std::pair<int64_t, int64_t>>;

// Gathers per row inside the box the first span reaching into it, cut to it.
struct RowTaker {
  const Box& b;
  Rows rows;
  void operator()(int64_t row, int64_t x1, int64_t x2) {
    if (row < b.top || row > b.bottom || x2 < b.left || x1 > b.right) return;
    rows.emplace(row, std::make_pair(std::max(x1, b.left), std::min(x2, b.right)));
  }
};

Rows PlainFilled(const Box& b, int64_t x, int64_t y, int64_t r) {
  RowTaker take{b, {}};
  take(y, x - r, x + r);
  Octant o = circlewalk::Start(r);
  if (o.d >= 0) {
    take(y + r, x, x);
    take(y - r, x, x);
  }
  for (o.Next(); o.dy >= o.dx; o.Next()) {
    take(y + o.dx, x - o.dy, x + o.dy);
    take(y - o.dx, x - o.dy, x + o.dy);
    if (o.d >= 0) {
      take(y + o.dy, x - o.dx, x + o.dx);
      take(y - o.dy, x - o.dx, x + o.dx);
    }
  }
  return take.rows;
}

// Circles of any radius passing through a box at a random angle, and
// circles around and near it: the walks keep what the plain stepping puts
// inside the box.
TEST(CircleWalk, WalksKeepWhatThePlainSteppingPutsInsideTheBox) {
  std::mt19937_64 rng(9);
  auto uniform = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
  for (int i = 0; i < 4000; ++i) {
    const int64_t left = uniform(-50, 50), top = uniform(-50, 50);
    const Box box{left, top, left + uniform(0, 60), top + uniform(0, 40)};
    const int64_t r = i % 40 == 0 ? uniform(10000, 200000) : uniform(0, 400);
    int64_t x, y;
    if (i % 2 == 0) {
      const double angle = std::uniform_real_distribution<double>(0.0, 6.283185307179586)(rng);
      x = uniform(box.left, box.right) - std::llround(r * std::cos(angle)) + uniform(-2, 2);
      y = uniform(box.top, box.bottom) - std::llround(r * std::sin(angle)) + uniform(-2, 2);
    } else {
      x = uniform(-300, 300);
      y = uniform(-300, 300);
    }
    std::vector<Point> points;
    circlewalk::WalkOutline(box, x, y, r, [&](int64_t px, int64_t py) {
      if (Inside(box, px, py)) points.push_back({px, py});
    });
    std::sort(points.begin(), points.end());
    ASSERT_EQ(points, PlainOutline(box, x, y, r)) << "outline " << x << "," << y << " r " << r << " case " << i;
    RowTaker take{box, {}};
    circlewalk::WalkFilled(box, x, y, r, std::ref(take));
    ASSERT_EQ(take.rows, PlainFilled(box, x, y, r)) << "filled " << x << "," << y << " r " << r << " case " << i;
  }
}

// Far from the box, at the limits of int: a few calls per row and column of
// the box, where the plain stepping takes up to r / sqrt(2) steps.
TEST(CircleWalk, FarCirclesTakeAFewStepsPerRowAndColumnOfTheBox) {
  const Box box{0, 0, 319, 239};
  const int64_t big = int64_t{1} << 30;
  struct Circle {
    int64_t x, y, r;
    bool shown;  // whether any point lies inside the box
  };
  const Circle circles[] = {
      {0, big, big, true},
      {160, -big, big + 100, true},
      {big, big, 1518500150, true},   // across the box's top-left corner, through (70, 70)
      {big, big, 1518500350, false},  // round the whole box
      {-big, 120, big + 10, true},
      {160, INT_MAX, INT_MAX, true},
      {INT_MIN, INT_MIN, INT_MAX, false},
      {INT_MAX, INT_MAX, INT_MAX, false},
      {INT_MIN, 120, INT_MAX, false},
  };
  const int64_t bound = 4 * (320 + 240) + 8;
  for (auto [x, y, r, visible] : circles) {
    int64_t points = 0, spans = 0, shown = 0;
    circlewalk::WalkOutline(box, x, y, r, [&](int64_t px, int64_t py) {
      ++points;
      shown += Inside(box, px, py);
    });
    circlewalk::WalkFilled(box, x, y, r, [&](int64_t, int64_t, int64_t) { ++spans; });
    EXPECT_LE(points, 8 * bound) << x << "," << y << " r " << r;
    EXPECT_LE(spans, bound) << x << "," << y << " r " << r;
    EXPECT_EQ(shown > 0, visible) << x << "," << y << " r " << r;
  }
}

}  // namespace
