// The line stepping taken a stretch at a time (each run a whole stretch), and
// the 3D device's runs made from it, against the step-at-a-time walk: random lines of every slope,
// short and long, with end points up to the coordinate limit, cut to random
// rectangles.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "platform/device3d/device3d_lines.h"
#include "platform/shapes/line_steps.h"

namespace platform {
namespace {

using Step = std::tuple<int64_t, int64_t, int64_t>;  // k, a, b

struct RandomLine {
  int64_t x1, y1, x2, y2;
  Rect clip;
};

RandomLine MakeLine(std::mt19937_64& rng, int i) {
  std::uniform_int_distribution<int64_t> near(-60, 260), far(-linesteps::kCoordinateLimit, linesteps::kCoordinateLimit);
  std::uniform_int_distribution<int> edge(-20, 220);
  auto coordinate = [&] { return i % 4 == 0 ? far(rng) : near(rng); };
  RandomLine l{coordinate(), coordinate(), coordinate(), coordinate(), {}};
  // Flat and steep lines, whose stretches are long or single steps.
  if (i % 5 == 1) l.y2 = l.y1 + (l.y2 % 3);
  if (i % 5 == 2) l.x2 = l.x1 + (l.x2 % 3);
  const int a = edge(rng), b = edge(rng), c = edge(rng), d = edge(rng);
  l.clip = Rect{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
  return l;
}

TEST(LineSteps, StretchesAndRunsCoverTheStepsOfTheWalkInOrder) {
  std::mt19937_64 rng(31);
  int stretched = 0;
  for (int i = 0; i < 20000; ++i) {
    const RandomLine l = MakeLine(rng, i);
    const linesteps::Steps s = linesteps::inside(l.x1, l.y1, l.x2, l.y2, l.clip);
    std::vector<Step> want, got;
    linesteps::walk(s, [&](int64_t k, int64_t a, int64_t b) { want.emplace_back(k, a, b); });
    linesteps::runs(s, [&](int64_t k, int64_t a, int64_t b, int64_t n) {
      ASSERT_GT(n, 0);
      // Each run is a whole stretch: the one before it ended at a minor step.
      if (!got.empty()) {
        ASSERT_NE(std::get<2>(got.back()), b) << "a stretch split at step " << k;
      }
      stretched += n > 1;
      for (int64_t j = 0; j < n; ++j) got.emplace_back(k + j, a + s.sa * j, b);
    });
    ASSERT_EQ(got, want) << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2;

    // The device's runs: left to right along a row, step numbers in the
    // run's direction, the pixels of the walk in step order.
    std::vector<Step> pixels;
    lines3d::walk(l.x1, l.y1, l.x2, l.y2, l.clip, [&](const lines3d::Run& r) {
      ASSERT_GT(r.count, 0);
      for (int j = 0; j < r.count; ++j) {
        const int at = r.stepDirection > 0 ? j : r.count - 1 - j;
        const int64_t x = r.left + at;
        pixels.emplace_back(r.firstStep + r.stepDirection * at, s.xMajor ? x : r.y, s.xMajor ? r.y : x);
      }
    });
    ASSERT_EQ(pixels, want) << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2;
  }
  EXPECT_GT(stretched, 1000);
}

}  // namespace
}  // namespace platform
