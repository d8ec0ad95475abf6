// The manual clock, installed as the layer's clock source while it is on.
#include "platform/clock_source.h"
#include "platform/testing/clock_testing.h"

namespace platform::clock {

namespace {

// Supplies a time that moves only by a test's calls, by sleeps and by an optional step added at
// each read.
class ManualClock : public Source {
 public:
  uint64_t nowNs() override {
    ns += autoAdvanceNs;
    return ns;
  }
  // Returns without waiting: a sleep of 5 adds 5,000,000 ns.
  void sleepMs(int milliseconds) override { ns += static_cast<uint64_t>(milliseconds) * 1000000ull; }

  uint64_t ns = 0;
  uint64_t autoAdvanceNs = 0;
};

ManualClock g_manual;

}  // namespace

void useManualClock(bool on) {
  if (on) {
    // Switching on restarts at zero, so a start time or step must be set afterwards.
    g_manual.ns = 0;
    g_manual.autoAdvanceNs = 0;
  }
  detail::g_source = on ? &g_manual : nullptr;
}

void advanceNs(uint64_t nanoseconds) { g_manual.ns += nanoseconds; }

void setAutoAdvanceNs(uint64_t nanoseconds) { g_manual.autoAdvanceNs = nanoseconds; }

void setManualNs(uint64_t nanoseconds) { g_manual.ns = nanoseconds; }

}  // namespace platform::clock
