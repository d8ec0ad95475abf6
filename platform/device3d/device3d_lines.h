// The 3D device's line walker, inside the layer: the pixels of a line
// between two integer end points, stepped by the line stepping of
// line_steps.h over the steps that fall inside a rectangle (max(|dx|, |dy|)
// pixels from the start, the end point left out, the pixels outside never
// walked), and handed over as runs of neighbouring pixels of one row.
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "platform/shapes/line_steps.h"

namespace platform::lines3d {

// End points further than this from the origin are not walked.
constexpr int64_t kCoordinateLimit = linesteps::kCoordinateLimit;

// One run: `count` pixels of row y from column `left` on; `firstStep` is
// the step number (0 at the start point) of the pixel at `left`, and the
// step numbers grow by `stepDirection` (+1 or -1) to the right.
struct Run {
  int left;
  int y;
  int count;
  int64_t firstStep;
  int stepDirection;
};

// The number of pixels of the whole line, max(|dx|, |dy|).
inline int64_t stepCount(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  return linesteps::whole(x1, y1, x2, y2).major;
}

// Calls `visit(const Run&)` for the pixels inside `clip`, in step order.
template <typename Visit>
void walk(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Rect& clip, Visit visit) {
  const linesteps::Steps s = linesteps::inside(x1, y1, x2, y2, clip);
  if (s.xMajor) {
    // An x-major line's runs are its stretches of one row.
    linesteps::runs(s, [&](int64_t k, int64_t a, int64_t b, int64_t n) {
      if (s.sa > 0) {
        visit(Run{static_cast<int>(a), static_cast<int>(b), static_cast<int>(n), k, 1});
      } else {
        visit(Run{static_cast<int>(a - (n - 1)), static_cast<int>(b), static_cast<int>(n), k + n - 1, -1});
      }
    });
  } else {
    // A y-major line's runs are single pixels.
    linesteps::walk(s, [&](int64_t k, int64_t a, int64_t b) {
      visit(Run{static_cast<int>(b), static_cast<int>(a), 1, k, 1});
    });
  }
}

}  // namespace platform::lines3d
