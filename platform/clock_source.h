// Where the layer's clocks take the time and how they sleep: the machine's
// monotonic clock, unless a source stands in for it (the manual clock of the
// tests, platform/testing/clock_testing.h).
#pragma once

#include <cstdint>

namespace platform::clock {

class Source {
 public:
  virtual ~Source() = default;
  // Nanoseconds from a fixed point.
  virtual uint64_t nowNs() = 0;
  virtual void sleepMs(int milliseconds) = 0;
};

namespace detail {
// The source in force (null: the machine's clock); only the manual clock of
// the tests installs one, and keeps it alive while it is installed.
extern Source* g_source;
}  // namespace detail

}  // namespace platform::clock
