// Monotonic clocks and sleeping.  Tests switch to a manual clock whose time
// moves only when told (or by a fixed step on every read), so code that waits
// on the clock runs deterministically and without real delays.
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

// Sleeps for the given milliseconds (0 yields).  Under the manual clock the
// time advances by the same amount instead.
void sleepMs(int milliseconds);

// --- manual clock for tests -------------------------------------------------
void useManualClock(bool on);
bool isManual();
// Moves manual time forward.
void advanceNs(uint64_t nanoseconds);
inline void advanceMs(uint64_t ms) { advanceNs(ms * 1000000ull); }
// Every read of the manual clock advances it by this much first (0 = never).
void setAutoAdvanceNs(uint64_t nanoseconds);
// Sets manual time to an absolute value in nanoseconds.
void setManualNs(uint64_t nanoseconds);

}  // namespace platform::clock
