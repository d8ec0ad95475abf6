// The manual clock of the tests: while it is on, the layer's clocks read a
// time that moves only when told (or by a fixed step on every read), and
// sleeping moves it on instead of waiting, so code that waits on the clock
// runs deterministically and without real delays.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace platform::clock {

// On: manual time starts at 0 without an automatic step.  Off: the
// machine's clock again.
void useManualClock(bool on);
// Moves manual time forward.
void advanceNs(uint64_t nanoseconds);
inline void advanceMs(uint64_t ms) { advanceNs(ms * 1000000ull); }
// Every read of the manual clock advances it by this much first (0 = never).
void setAutoAdvanceNs(uint64_t nanoseconds);
// Sets manual time to an absolute value in nanoseconds.
void setManualNs(uint64_t nanoseconds);

}  // namespace platform::clock
