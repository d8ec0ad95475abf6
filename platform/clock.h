// Monotonic clocks and sleeping.
#pragma once

#include <cstdint>

namespace platform::clock {

// Milliseconds of the monotonic clock, wrapping after 2^32 like a 32-bit tick.
uint32_t milliseconds();

// The high-resolution counter and its frequency in counts per second.
uint64_t counter();
uint64_t counterFrequency();

// Smallest period of the millisecond clock in ms.
int minimumPeriodMs();

// Sleeps for the given milliseconds (0 yields); under a clock source that
// stands in for the machine's, the source decides (the manual clock moves on
// by that much instead).
void sleepMs(int milliseconds);

}  // namespace platform::clock
