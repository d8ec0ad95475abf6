/*
 * Checks which time source the engine's millisecond and microsecond clocks read, and how they
 * convert it. The choice depends on fields of the shared Clocks() state, which each test sets
 * before reading, and on the argument, where 1 asks for the processor's counter. The platform
 * clock is set by hand, so its results are compared exactly; the processor's counter runs on, so
 * its results are only bounded.
 */
#include "engine/base/clock.h"

#include <gtest/gtest.h>

#include "platform/testing/clock_testing.h"
#include "platform/system.h"
#include "support/engine_fixture.h"

namespace {

constexpr uint64_t kNsPerMs = 1000000ull;

class ClockTest : public testsupport::EngineTest {};

TEST_F(ClockTest, MicrosecondClockTakesTheChosenSource) {
  struct Case {
    const char* name;
    uint64_t nowNs;
    int usePerformanceCounter;
    int64_t frequency;
    uint64_t expectedUs;
    uint32_t expectedMs;
  };
  // At 7123456789 ns the timer knows only 7123 whole milliseconds, hence 7123000 us, while the
  // performance counter keeps 7123456 us. In the wrap case 2^32 + 5 ms becomes 5 ms, and the
  // microsecond reading follows the wrapped value.
  const Case cases[] = {
      {"multimedia timer, whole milliseconds", 7123456789ull, 0, 0, 7123000ull, 7123u},
      {"performance counter", 7123456789ull, 1, 1000000000, 7123456ull, 7123u},
      {"counter without frequency falls back", 7123456789ull, 1, 0, 7123000ull, 7123u},
      // counter x 1000000 exceeds 64 bits here.
      {"large counter", 0xFFFFFFFFFFFF0000ull, 1, 1000000000, 0xFFFFFFFFFFFF0000ull / 1000u,
       static_cast<uint32_t>(0xFFFFFFFFFFFF0000ull / kNsPerMs)},
      {"timer wraps after 2^32 ms", (0x100000000ull + 5u) * kNsPerMs, 0, 0, 5000ull, 5u},
  };
  platform::clock::setAutoAdvanceNs(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clocks().usePerformanceCounter = c.usePerformanceCounter;
    Clocks().performanceFrequency = c.frequency;
    platform::clock::setManualNs(c.nowNs);
    EXPECT_EQ(ReadMicrosecondClock(0), c.expectedUs);
    EXPECT_EQ(ReadMillisecondClock(0), c.expectedMs);
  }
}

TEST_F(ClockTest, CpuCounterIsReadOnlyWhenPresentMeasuredAndStarted) {
  platform::clock::setAutoAdvanceNs(0);
  platform::clock::setManualNs(3 * 1000 * kNsPerMs);
  ClockSource& s = Clocks();
  struct Case {
    int tscFlag;
    int started;
    int64_t ticksPer500ms;
  };
  // Each case takes away one of the three conditions, so both clocks must fall back to the manual
  // time of 3 seconds although 1 was passed.
  for (const Case& c : {Case{0, 1, 500000000}, Case{1, 0, 500000000}, Case{1, 1, 0}}) {
    s.tscFlag = c.tscFlag;
    s.engineStarted = c.started;
    s.tscTicksPer500ms = c.ticksPer500ms;
    EXPECT_EQ(ReadMillisecondClock(1), 3000u);
    EXPECT_EQ(ReadMicrosecondClock(1), 3000000u);
  }

  if (!platform::system::processorInfo().timeStampCounter) GTEST_SKIP() << "no time-stamp counter";
  s.tscFlag = 1;
  s.engineStarted = 1;
  s.tscTicksPer500ms = 500000000;  // a 1 GHz counter: 1000 ticks a microsecond
  // The counter cannot be stopped, so it is read before and after the two clock calls, and their
  // results must lie between these readings. At this rate a millisecond is 1000000 ticks.
  const uint64_t before = platform::system::readTimeStampCounter();
  const uint64_t us = ReadMicrosecondClock(1);
  const uint32_t ms = ReadMillisecondClock(1);
  const uint64_t after = platform::system::readTimeStampCounter();
  EXPECT_GE(us, before / 1000u);
  EXPECT_LE(us, after / 1000u);
  EXPECT_GE(ms, static_cast<uint32_t>(before / kNsPerMs));
  EXPECT_LE(ms, static_cast<uint32_t>(after / kNsPerMs));
}

}  // namespace
