// Test access to the circle's work: what the last G_DDraw_DrawCircle handed
// to its writers, so that a test can bound it by the clip box whatever the
// radius and wherever the centre.
#pragma once

#include <cstdint>

struct CircleWork {
  int64_t points;  // outline points, those outside the clip box too
  int64_t spans;   // filled rows, repeated and outside ones too
};

CircleWork LastCircleWork();
