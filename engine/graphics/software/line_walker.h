// The one-pixel line of the software renderer: which lines reach the draw
// area, how a line is cut to it, and the stepping that visits its pixels.
// A line runs from its start point towards its end point, the end point
// itself excluded; its pixels are those of the platform's line stepping
// (line_steps.h): pixel k (from 0) lies k steps along the longer axis and
// floor(k * minor / major) steps along the other.
#pragma once

#include <cstdint>

#include "engine/base/engine_types.h"
#include "platform/shapes/line_steps.h"

// How the cut computes the other coordinate where a line crosses an edge:
// from intercepts kept exact (the shapes' line), or from intercepts first
// truncated to whole pixels (the line list).
enum class LineIntercepts { Exact, Whole };

struct LineWalk {
  int x, y;          // the first pixel
  int stepX, stepY;  // +1 or -1
  int major, minor;  // the extents along the longer and the shorter axis
  bool xMajor;       // x is the longer axis (a diagonal steps along x)
};

// End points are 64-bit so that a caller may pass a coordinate one beyond
// the range of int (a rectangle's edge at x2 - 1); they lie within +-2^32.

// Whether stepping from (x1, y1) towards (x2, y2) without any cut visits a
// pixel inside `area` (right and bottom exclusive).
bool LineEntersArea(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Rect& area);

// Cuts a line that enters the area so that it starts on the area's last
// pixel inside and ends at most one pixel beyond it; false when nothing is
// left to draw (the line misses the area or has no length).
bool ClipLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Rect& area, LineIntercepts intercepts,
              LineWalk* out);

// Every step of the walk, in the platform's line stepping.
inline platform::linesteps::Steps WalkSteps(const LineWalk& w) {
  return {.xMajor = w.xMajor,
          .a0 = w.xMajor ? w.x : w.y,
          .b0 = w.xMajor ? w.y : w.x,
          .sa = w.xMajor ? w.stepX : w.stepY,
          .sb = w.xMajor ? w.stepY : w.stepX,
          .major = w.major,
          .minor = w.minor,
          .first = 0,
          .end = w.major};
}

// The steps of the walk whose pixels lie inside `clip` (which may be smaller
// than the area the line was cut to), found without walking the others:
// the pixels of WalkLine that lie inside, in the same order.
platform::linesteps::Steps WalkStepsInside(const LineWalk& w, const Rect& clip);

// Calls visit(x, y) for each pixel of the walk, in order: the line stepping
// of the platform, over every step of the cut line.
template <class Visit>
void WalkLine(const LineWalk& w, Visit visit) {
  platform::linesteps::pixels(WalkSteps(w),
                              [&](int64_t x, int64_t y) { visit(static_cast<int>(x), static_cast<int>(y)); });
}
