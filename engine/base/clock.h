// The engine's clocks: a millisecond clock for game timing and time-outs and
// a microsecond clock for movie timing and the screen-mode tests.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// Which counters the clocks read: chosen at start-up by the frame (the
// performance counter by the timer test, the time-stamp counter's rate by
// the system report).
struct ClockSource {
  int usePerformanceCounter;
  int64_t performanceFrequency;
  int tscFlag;
  int64_t tscTicksPer500ms;
  int engineStarted;  // the time-stamp counter is read only while started
};

ClockSource& Clocks();
