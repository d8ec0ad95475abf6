/*
 * Checks the faults that tests inject by name and the clock they can set by hand. Both keep their
 * state between calls, outside any object, so the tests end by clearing the faults or by switching
 * tracing or the manual clock off.
 */
#include <gtest/gtest.h>

#include "platform/testing/clock_testing.h"
#include "platform/testing/fault_testing.h"

namespace {

TEST(Fault, ModesFailAsAsked) {
  using platform::fault::Mode;
  platform::fault::inject("a", Mode::Once);
  // With a count of 2 the first two checks pass and the third fails.
  platform::fault::inject("b", Mode::AfterN, 2);
  platform::fault::inject("c", Mode::Always);
  EXPECT_TRUE(platform::fault::fails("a"));
  EXPECT_FALSE(platform::fault::fails("a"));
  EXPECT_FALSE(platform::fault::fails("b"));
  EXPECT_FALSE(platform::fault::fails("b"));
  EXPECT_TRUE(platform::fault::fails("b"));
  EXPECT_TRUE(platform::fault::fails("c"));
  EXPECT_TRUE(platform::fault::fails("c"));
  EXPECT_FALSE(platform::fault::fails("d"));
  platform::fault::clearAll();
  EXPECT_FALSE(platform::fault::fails("c"));
}

TEST(Fault, TraceRecordsCheckedNamesInOrder) {
  platform::fault::setTracing(true);
  // Drops names noted earlier, so that the trace holds just the two checks below.
  platform::fault::clearTrace();
  platform::fault::fails("x");
  platform::fault::fails("y");
  EXPECT_EQ(platform::fault::trace(), (std::vector<std::string>{"x", "y"}));
  platform::fault::setTracing(false);
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
  platform::clock::useManualClock(true);
  platform::clock::setManualNs(5000000000ull);
  EXPECT_EQ(platform::clock::milliseconds(), 5000u);
  platform::clock::sleepMs(20);
  EXPECT_EQ(platform::clock::milliseconds(), 5020u);
  platform::clock::setAutoAdvanceNs(1000000);
  // The advance of 1 ms is added before the time is returned: 5020 becomes 5021 on the first
  // reading.
  EXPECT_EQ(platform::clock::milliseconds(), 5021u);
  EXPECT_EQ(platform::clock::milliseconds(), 5022u);
  platform::clock::useManualClock(false);
}

TEST(Clock, RealClockIsMonotonic) {
  uint64_t a = platform::clock::counter();
  platform::clock::sleepMs(2);
  uint64_t b = platform::clock::counter();
  // Only a lower bound, since a sleep may last longer than the 2 ms asked for.
  EXPECT_GE(b - a, 2000000u);
  EXPECT_EQ(platform::clock::counterFrequency(), 1000000000u);
}

}  // namespace
