// The stepping of a one-pixel line between two integer end points, used by
// the software renderer and the 3D device alike.  Pixel k (0 at the start
// point) lies k steps along the longer axis (x when |dx| >= |dy|) and
// floor(k x minor / major) steps along the other; there are max(|dx|, |dy|)
// pixels, the end point left out.  A walk covers a range of these steps: the
// whole line (the software renderer cuts its end points to the draw area
// first and steps the cut line from its new start), or only the steps whose
// pixels lie inside a rectangle (the 3D device keeps the line's own steps and
// leaves out the pixels outside, found without walking them).
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/geometry.h"

namespace platform::linesteps {

// End points further than this from the origin are not walked by `inside`.
constexpr int64_t kCoordinateLimit = int64_t{1} << 40;

struct Steps {
  bool xMajor;
  int64_t a0, b0;  // start along the major and the minor axis
  int sa, sb;      // their steps, +1 or -1
  int64_t major, minor;
  int64_t first, end;  // the steps walked: [first, end)
};

// Every step of the line.  (Inline: every line of the software renderer
// takes it twice, and its fields then stay in registers.)
inline Steps whole(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  const int64_t dx = x2 - x1, dy = y2 - y1;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool xMajor = adx >= ady;
  return Steps{.xMajor = xMajor,
               .a0 = xMajor ? x1 : y1,
               .b0 = xMajor ? y1 : x1,
               .sa = (xMajor ? dx : dy) < 0 ? -1 : 1,
               .sb = (xMajor ? dy : dx) < 0 ? -1 : 1,
               .major = xMajor ? adx : ady,
               .minor = xMajor ? ady : adx,
               .first = 0,
               .end = xMajor ? adx : ady};
}

// The steps of the line whose pixels lie inside `clip`; empty (first >=
// end) when none does or an end point is beyond the limit.
Steps inside(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Rect& clip);

// The pixel of step k (0 <= k <= major) along the major and the minor axis,
// and the remainder of k x minor / major that the stepping carries from it:
// each further step adds minor to the remainder and takes a minor step
// when that reaches major.
struct Position {
  int64_t a, b;
  int64_t remainder;
};

inline Position at(const Steps& s, int64_t k) {
  // floor(k x minor / major) minor steps taken, and the remainder (none from
  // the start point).
  int64_t q = 0, acc = 0;
  if (k != 0) {
    const __int128 product = static_cast<__int128>(k) * s.minor;
    q = static_cast<int64_t>(product / s.major);
    acc = static_cast<int64_t>(product - static_cast<__int128>(q) * s.major);
  }
  return {s.a0 + s.sa * k, s.b0 + s.sb * q, acc};
}

// Calls step(k, a, b) for each step k of the range, in order, with a and b
// the pixel's coordinates along the major and the minor axis.
template <typename Step>
void walk(const Steps& s, Step step) {
  if (s.first >= s.end) return;
  const Position start = at(s, s.first);
  int64_t a = start.a, b = start.b, acc = start.remainder;
  for (int64_t k = s.first; k < s.end; ++k) {
    step(k, a, b);
    a += s.sa;
    acc += s.minor;
    if (acc >= s.major) {
      acc -= s.major;
      b += s.sb;
    }
  }
}

// Calls run(k, a, b, n) for each stretch of the range whose n steps from step
// k keep the minor coordinate b (a is the major coordinate of step k), in
// order: the same steps as `walk`, a stretch at a time, its length found by
// division rather than by stepping.
template <typename Run>
void runs(const Steps& s, Run run) {
  if (s.first >= s.end) return;
  const Position start = at(s, s.first);
  int64_t a = start.a, b = start.b, acc = start.remainder;
  for (int64_t k = s.first; k < s.end;) {
    int64_t n = s.end - k;
    // The minor step comes after the step whose remainder plus minor first
    // reaches major.
    if (s.minor != 0) n = std::min(n, (s.major - acc + s.minor - 1) / s.minor);
    // A run takes a step at least, so the loop ends within end - first runs
    // whatever the division gives.
    n = std::max<int64_t>(n, 1);
    run(k, a, b, n);
    k += n;
    a += s.sa * n;
    acc += n * s.minor;
    if (acc >= s.major) {
      acc -= s.major;
      b += s.sb;
    }
  }
}

// Calls visit(x, y) for each pixel of the range, in order.
template <typename Visit>
void pixels(const Steps& s, Visit visit) {
  if (s.xMajor) {
    walk(s, [&](int64_t, int64_t a, int64_t b) { visit(a, b); });
  } else {
    walk(s, [&](int64_t, int64_t a, int64_t b) { visit(b, a); });
  }
}

}  // namespace platform::linesteps
