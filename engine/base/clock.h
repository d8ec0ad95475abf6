// The engine's clocks: a millisecond clock for game timing and time-outs and
// a microsecond clock for movie timing and the screen-mode tests.
#pragma once

#include <cstdint>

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

// Milliseconds of the multimedia clock, wrapping after 2^32; elapsed times
// are differences of two readings.  With useCpuCounter = 1, a time-stamp
// counter present and the engine started, the time-stamp counter is read
// instead.
uint32_t ReadMillisecondClock(int useCpuCounter);

// Microseconds: the time-stamp counter as above, else the performance
// counter when it was chosen at start-up, else the millisecond clock x 1000.
uint64_t ReadMicrosecondClock(int useCpuCounter);
