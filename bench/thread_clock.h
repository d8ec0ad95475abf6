// The clock the benchmarks that take their contenders in turns read.
#pragma once

#include <time.h>

// Seconds of this thread's processor time (<chrono> does not build with the
// engine's execution character set).  Every contender runs on this thread
// alone, and processor time leaves out the time other programs of a busy
// machine hold the processor, which would otherwise land on whichever
// contender was running.
inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
