// The 3D device's line walker, inside the layer: the pixels of a line
// between two integer end points, stepped from the start with an error
// accumulator (max(|dx|, |dy|) pixels, the end point left out), cut to a
// rectangle without walking the pixels outside it, and handed over as runs
// of neighbouring pixels of one row.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace platform::lines3d {

// End points further than this from the origin are not walked.
constexpr int64_t kCoordinateLimit = int64_t{1} << 40;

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
int64_t stepCount(int64_t x1, int64_t y1, int64_t x2, int64_t y2);

// Pixel k lies at the start plus k steps along the longer axis (x when
// |dx| >= |dy|) and floor(k x minor / major) steps along the other.  Calls
// `visit(const Run&)` for the pixels inside `clip`, in step order.
template <typename Visit>
void walk(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Rect& clip, Visit visit);

// --- implementation --------------------------------------------------------------

struct Walk {
  bool xMajor;
  int64_t a0, b0;     // start along the major and the minor axis
  int sa, sb;         // their steps, +1 or -1
  int64_t major, minor;
  int64_t first, end;  // the steps inside the rectangle: [first, end)
};

// The steps of the line whose pixels can lie inside `clip`; empty (first >=
// end) when none does or an end point is beyond the limit.
Walk plan(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Rect& clip);

template <typename Visit>
void walk(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Rect& clip, Visit visit) {
  const Walk w = plan(x1, y1, x2, y2, clip);
  if (w.first >= w.end) return;
  // floor(first x minor / major) minor steps taken, and the remainder.
  const __int128 product = static_cast<__int128>(w.first) * w.minor;
  int64_t q = static_cast<int64_t>(product / w.major);
  int64_t acc = static_cast<int64_t>(product - static_cast<__int128>(q) * w.major);
  int64_t runStart = w.first;
  int64_t runQ = q;
  auto flush = [&](int64_t stop) {
    const int64_t count = stop - runStart;
    if (count <= 0) return;
    const int64_t minorAt = w.b0 + w.sb * runQ;
    if (w.xMajor) {
      const int64_t firstX = w.a0 + w.sa * runStart;
      const int64_t lastX = w.a0 + w.sa * (stop - 1);
      const bool rightwards = w.sa > 0;
      visit(Run{static_cast<int>(rightwards ? firstX : lastX), static_cast<int>(minorAt), static_cast<int>(count),
                rightwards ? runStart : stop - 1, rightwards ? 1 : -1});
    } else {
      visit(Run{static_cast<int>(minorAt), static_cast<int>(w.a0 + w.sa * runStart), 1, runStart, 1});
    }
  };
  for (int64_t k = w.first; k < w.end; ++k) {
    if (q != runQ || !w.xMajor) {
      flush(k);
      runStart = k;
      runQ = q;
    }
    acc += w.minor;
    if (acc >= w.major) {
      acc -= w.major;
      ++q;
    }
  }
  flush(w.end);
}

}  // namespace platform::lines3d
