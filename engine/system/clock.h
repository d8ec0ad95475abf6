// The engine's clocks and its one wait: a millisecond clock for game timing
// and time-outs, a microsecond clock for movie timing and the screen-mode
// tests, and a wait that keeps the message pump running.
#pragma once

#include <cstdint>

// Milliseconds of the multimedia clock, wrapping after 2^32; elapsed times
// are differences of two readings.  With useCpuCounter = 1, a time-stamp
// counter present and the engine started, the time-stamp counter is read
// instead.
uint32_t ReadMillisecondClock(int useCpuCounter);

// Microseconds: the time-stamp counter as above, else the performance
// counter when it was chosen at start-up, else the millisecond clock x 1000.
uint64_t ReadMicrosecondClock(int useCpuCounter);

// Pumps window messages until the given milliseconds have passed (once for
// 0) or the program quits.  Returns 0.
int SleepWithMessages(int milliseconds);
