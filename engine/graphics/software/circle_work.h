// What G_DDraw_DrawCircle hands to its writers: counts a watcher may keep,
// so that the circle's work can be shown bounded by the clip box whatever
// the radius and wherever the centre.  Nothing watches in the program; the
// tests' LastCircleWork (circle_testing.h) does.  The circle asks the one
// pointer below before it tells anything.
#pragma once

#include <cstdint>

struct CircleWork {
  int64_t points;  // outline points, those outside the clip box too
  int64_t spans;   // filled rows, repeated and outside ones too
};

// Where a circle puts its counts (null: nowhere).
extern CircleWork* g_circleWorkWatch;
