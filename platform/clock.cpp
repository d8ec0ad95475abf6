// The layer's clocks over CLOCK_MONOTONIC, and the manual clock tests drive.
#include "platform/clock.h"

#include <ctime>
#include <time.h>

namespace platform::clock {

namespace {

struct ClockState {
  bool manual = false;
  uint64_t manualNs = 0;
  uint64_t autoAdvanceNs = 0;
};

ClockState g_clock;

uint64_t realNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// On the manual clock each reading first moves time on by the automatic step, so code that polls
// sees progress: from 0 with a step of 5, readings give 5, then 10.
uint64_t nowNs() {
  if (!g_clock.manual) return realNs();
  g_clock.manualNs += g_clock.autoAdvanceNs;
  return g_clock.manualNs;
}

}  // namespace

uint32_t milliseconds() { return static_cast<uint32_t>(nowNs() / 1000000ull); }

uint64_t counter() { return nowNs(); }

uint64_t counterFrequency() { return 1000000000ull; }

int minimumPeriodMs() { return 1; }

void sleepMs(int milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  if (g_clock.manual) {
    // Returns at once; only the slept time is added, not the automatic step.
    g_clock.manualNs += static_cast<uint64_t>(milliseconds) * 1000000ull;
    return;
  }
  timespec ts{};
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  if (milliseconds == 0) ts.tv_nsec = 1000;  // a short yield
  // When a signal interrupts the sleep, nanosleep leaves the remaining time in `ts`, so the loop
  // sleeps only the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

// Switching on restarts at 0 with no automatic step, so set a time or step after this call, not
// before.
void useManualClock(bool on) {
  g_clock.manual = on;
  if (on) {
    g_clock.manualNs = 0;
    g_clock.autoAdvanceNs = 0;
  }
}

bool isManual() { return g_clock.manual; }

void advanceNs(uint64_t nanoseconds) { g_clock.manualNs += nanoseconds; }

void setAutoAdvanceNs(uint64_t nanoseconds) { g_clock.autoAdvanceNs = nanoseconds; }

void setManualNs(uint64_t nanoseconds) { g_clock.manualNs = nanoseconds; }

}  // namespace platform::clock
