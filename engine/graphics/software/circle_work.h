// What the last G_DDraw_DrawCircle handed to its writers: a count the
// circle keeps so that its work can be bounded by the clip box whatever the
// radius and wherever the centre (read by tests through circle_testing.h).
#pragma once

#include <cstdint>

struct CircleWork {
  int64_t points;  // outline points, those outside the clip box too
  int64_t spans;   // filled rows, repeated and outside ones too
};

extern CircleWork g_lastCircleWork;
