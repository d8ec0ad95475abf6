// The layer's clocks over CLOCK_MONOTONIC, or over a source installed in its
// place.
#include "platform/clock.h"

#include <ctime>
#include <time.h>

#include "platform/clock_source.h"

namespace platform::clock {

namespace detail {
// While this is null the real clock is used. Once set, both the time queries and sleepMs go
// through it, so time read and time slept stay consistent.
Source* g_source = nullptr;
}  // namespace detail

namespace {

uint64_t realNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t nowNs() { return detail::g_source != nullptr ? detail::g_source->nowNs() : realNs(); }

}  // namespace

// The cast keeps the low 32 bits, so the value wraps to 0 after 2^32 ms, about 49.7 days; unsigned
// differences stay right across one wrap.
uint32_t milliseconds() { return static_cast<uint32_t>(nowNs() / 1000000ull); }

uint64_t counter() { return nowNs(); }

uint64_t counterFrequency() { return 1000000000ull; }

int minimumPeriodMs() { return 1; }

void sleepMs(int milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  if (detail::g_source != nullptr) {
    detail::g_source->sleepMs(milliseconds);
    return;
  }
  timespec ts{};
  ts.tv_sec = milliseconds / 1000;
  // nanosleep rejects 1000000000 ns or more, hence the split: 1500 ms becomes 1 s and 500000000
  // ns.
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  if (milliseconds == 0) ts.tv_nsec = 1000;  // a short yield
  // An interrupted nanosleep writes the time left into ts, so the loop sleeps only the remainder.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace platform::clock
