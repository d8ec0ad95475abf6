/*
 * Exercises the message pump: how much of the queue one call takes, what a quit or a lost focus
 * does to it, and how a timed wait keeps dispatching. The main fixture starts the engine in a
 * window, pumps away what start-up queued and then installs a hook that records probe messages in
 * g_seen. A test posts probes, pumps, and compares g_seen with what it posted. Two smaller
 * fixtures leave out start-up and so run without a window. The waiting tests drive a manual clock,
 * so their elapsed times do not depend on the machine.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_restore.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/system/engine_startup.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "platform/testing/clock_testing.h"
#include "platform/window.h"
#include "support/engine_fixture.h"

namespace {

constexpr uint64_t kNsPerMs = 1000000ull;

constexpr uint32_t kProbeMessage = 0x600;
std::vector<MessageParam> g_seen;

// Keeps the wparam of probes alone, so other messages that reach the hook cannot disturb the
// counts in g_seen.
MessageResult RecordProbes(WindowHandle, uint32_t message, MessageParam wparam, MessageLong) {
  if (message == kProbeMessage) g_seen.push_back(wparam);
  return 0;
}

class MessagePumpTest : public testsupport::EngineTest {
 protected:
  // Size and mode are chosen before EngineStartup, which creates the window from them. The hook
  // goes in last, so nothing pumped here is recorded.
  void SetUp() override {
    EngineTest::SetUp();
    SetScreenMode(600, 450, 16, -1);
    ChangeWindowMode(1);
    ASSERT_EQ(EngineStartup(), 0);
    PumpWindowMessages();  // what start-up left in the queue
    g_seen.clear();
    MainWindow().settings.messageHook = RecordProbes;
  }
  // The hook is removed before shutdown, so messages sent while the window closes no longer reach
  // it.
  void TearDown() override {
    MainWindow().settings.messageHook = nullptr;
    EngineShutdown();
    EngineTest::TearDown();
  }
  // Each probe carries its index as wparam, so g_seen shows the order of dispatch as well as the
  // number.
  void PostProbes(int n) {
    for (int i = 0; i < n; ++i) platform::postMessage(QueryMainWindowHandle(), kProbeMessage, i, 0);
  }
};

// One call stops after six messages: ten probes give a size of 6, then 10, and a third call finds
// nothing to add.
TEST_F(MessagePumpTest, TenWaitingMessagesAreDispatchedAsSixThenFour) {
  PostProbes(10);
  EXPECT_EQ(PumpWindowMessages(), 0);
  EXPECT_EQ(g_seen.size(), 6u);
  EXPECT_EQ(PumpWindowMessages(), 0);
  EXPECT_EQ(g_seen.size(), 10u);
  for (size_t i = 0; i < g_seen.size(); ++i) EXPECT_EQ(g_seen[i], i);
  EXPECT_EQ(PumpWindowMessages(), 0);
  EXPECT_EQ(g_seen.size(), 10u);
}

// The quit is queued ahead of the probes, so an empty g_seen shows they were not dispatched. The
// second call still returns -1, with the quit flag already set.
TEST_F(MessagePumpTest, QuitEndsTheCallAndLaterMessagesAreDropped) {
  platform::postQuitMessage(0);
  PostProbes(2);
  EXPECT_EQ(PumpWindowMessages(), -1);
  EXPECT_EQ(MainWindow().quit, 1);
  EXPECT_EQ(PumpWindowMessages(), -1);
  EXPECT_TRUE(g_seen.empty());
}

// The event that restores focus must be queued before the pump runs, because the pump does not
// return while the window is inactive.
TEST_F(MessagePumpTest, InactiveWindowHoldsThePumpUntilReactivated) {
  host().queueFocus(false);
  PostProbes(1);
  host().queueFocus(true);
  EXPECT_EQ(PumpWindowMessages(), 0);
  EXPECT_EQ(MainWindow().active, 1);
  EXPECT_EQ(g_seen.size(), 1u);
}

// The first call finds the window active. The second starts with active at 0 and has to process
// the queued focus events itself to get back to 1.
TEST_F(MessagePumpTest, WaitWhileInactiveReturnsAtOnceWhenActive) {
  WaitWhileInactive();
  MainWindow().active = 0;
  host().queueFocus(false);
  host().queueFocus(true);
  WaitWhileInactive();
  EXPECT_EQ(MainWindow().active, 1);
}

// A request that is not allowed stays pending instead of being dropped, so the same request takes
// effect once the setting permits it.
TEST_F(MessagePumpTest, ToggleRequestRunsOnlyWhenAllowed) {
  MainWindow().toggleRequested = 1;
  PumpWindowMessages();
  EXPECT_EQ(MainWindow().settings.windowMode, 1);
  EXPECT_EQ(MainWindow().toggleRequested, 1);

  MainWindow().settings.allowUserToggle = 1;
  PumpWindowMessages();
  EXPECT_EQ(MainWindow().toggleRequested, 0);
  EXPECT_EQ(MainWindow().settings.windowMode, 0);
}

TEST_F(MessagePumpTest, AccessorsReadTheRecord) {
  EXPECT_EQ(IsWindowedMode(), 1);
  EXPECT_EQ(IsCloseRequested(), 0);
  EXPECT_EQ(HasWindowRegion(), 0);
  int engine = 0, dx = 0, win = -1;
  // Null marks a version the caller does not want; the two calls split the three outputs between
  // them.
  GetPlatformVersions(&engine, &dx, nullptr);
  GetPlatformVersions(nullptr, nullptr, &win);
  EXPECT_EQ(engine, 0x2100A);
  EXPECT_EQ(dx, 0x70000);
  EXPECT_EQ(GetMmxFlag(), 0);
}

}  // namespace

namespace {

class PumpWithoutWindowTest : public testsupport::EngineTest {};

// Before start-up (or after a failed one) there is no window whose
// activation could be waited for: the pump and the drawing guard return.
TEST_F(PumpWithoutWindowTest, ReturnsAtOnceWithoutAWindow) {
  ASSERT_EQ(MainWindow().active, 0);
  EXPECT_EQ(PumpWindowMessages(), 0);
  WaitWhileInactive();
  platform::postQuitMessage(0);
  EXPECT_EQ(PumpWindowMessages(), -1);
}

class SleepWithMessagesTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MainWindow().active = 1;
  }
};

TEST_F(SleepWithMessagesTest, SleepWithMessagesWaitsOnTheMillisecondClock) {
  struct Case {
    const char* name;
    uint64_t startNs;
    int wait;
    int quit;
    uint32_t minElapsed;
    uint32_t maxElapsed;
  };
  const Case cases[] = {
      {"one second", 1000 * kNsPerMs, 1000, 0, 1000, 1010},
      {"across the 2^32 ms wrap", (0x100000000ull - 500u) * kNsPerMs, 1000, 0, 1000, 1010},
      {"zero pumps once", 1000 * kNsPerMs, 0, 0, 0, 5},
      {"negative acts as zero", 1000 * kNsPerMs, -20, 0, 0, 5},
      {"quit ends the wait at once", 1000 * kNsPerMs, 1000, 1, 0, 5},
  };
  platform::clock::setAutoAdvanceNs(100000);  // 0.1 ms per read
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindow().quit = c.quit;
    platform::clock::setManualNs(c.startNs);
    // Unsigned subtraction keeps the difference right across the wrap: a start at 2^32 - 500 and
    // an end at 500 give 1000.
    const uint32_t start = platform::clock::milliseconds();
    EXPECT_EQ(SleepWithMessages(c.wait), 0);
    const uint32_t elapsed = platform::clock::milliseconds() - start;
    EXPECT_GE(elapsed, c.minElapsed);
    EXPECT_LE(elapsed, c.maxElapsed);
  }
}

TEST_F(MessagePumpTest, SleepWithMessagesSleepsBetweenPumpsAndStillDispatches) {
  // The clock moves only when the program sleeps: a wait that polled the
  // pump without sleeping would never end.
  platform::clock::setAutoAdvanceNs(0);
  platform::clock::setManualNs(1000 * kNsPerMs);
  PostProbes(1);
  const uint32_t start = platform::clock::milliseconds();
  EXPECT_EQ(SleepWithMessages(50), 0);
  const uint32_t elapsed = platform::clock::milliseconds() - start;
  EXPECT_GE(elapsed, 50u);
  EXPECT_LE(elapsed, 51u);
  // The braces make a list of one element, the value 0, which is the index of the single probe.
  EXPECT_EQ(g_seen, std::vector<MessageParam>{0});
}

}  // namespace
