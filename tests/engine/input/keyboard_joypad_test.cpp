/*
 * Feeds scripted key and joypad events through the headless host and checks what the engine's
 * DirectInput layer reports. A key event travels from Key through the message pump to the device,
 * and IsKeyDown answers from a cached key table. The tests steer that path with the manual clock,
 * injected faults and simulated device loss.
 */
#include <SDL2/SDL_scancode.h>

#include <algorithm>

#include "engine/base/app_log.h"
#include "input_fixture.h"
#include "platform/testing/clock_testing.h"
#include "platform/testing/fault_testing.h"
#include "platform/testing/input_testing.h"

namespace {

constexpr int kEscape = 0x01;
constexpr int kA = 0x1E;
constexpr int kLeft = 0xCB;

using KeyboardTest = InputTest;

// Counts the reads since tracing was turned on; the total is not reset between calls, so later
// expectations add up.
int KeyboardReads() {
  std::vector<std::string> t = platform::fault::trace();
  return static_cast<int>(std::count(t.begin(), t.end(), "dinput.read"));
}

// Stops the manual clock so that a test decides when a millisecond passes.
void FreezeClock() { platform::clock::setAutoAdvanceNs(0); }

TEST_F(KeyboardTest, KeysFromHostEventsReachIsKeyDown) {
  Start();
  EXPECT_EQ(IsKeyDown(kEscape), 0);
  Key(SDL_SCANCODE_ESCAPE, true);
  Key(SDL_SCANCODE_LEFT, true);
  EXPECT_EQ(IsKeyDown(kEscape), 1);
  EXPECT_EQ(IsKeyDown(kLeft), 1);
  EXPECT_EQ(IsKeyDown(kA), 0);
  Key(SDL_SCANCODE_ESCAPE, false);
  EXPECT_EQ(IsKeyDown(kEscape), 0);
  EXPECT_EQ(IsKeyDown(kLeft), 1);
  EXPECT_EQ(IsKeyDown(-1), 0);
  EXPECT_EQ(IsKeyDown(256), 0);
}

TEST_F(KeyboardTest, TheTableIsReadOncePerMillisecondUnlessAKeyChanged) {
  Start();
  FreezeClock();
  // This first check fills the table before tracing starts, so the next two can be answered
  // without a read.
  IsKeyDown(kA);
  platform::fault::setTracing(true);
  IsKeyDown(kA);
  IsKeyDown(kEscape);
  EXPECT_EQ(KeyboardReads(), 0);

  Key(SDL_SCANCODE_A, true);  // the change signal forces a read in the same millisecond
  EXPECT_EQ(IsKeyDown(kA), 1);
  EXPECT_EQ(IsKeyDown(kA), 1);
  EXPECT_EQ(KeyboardReads(), 1);

  platform::clock::advanceMs(1);
  IsKeyDown(kA);
  IsKeyDown(kA);
  EXPECT_EQ(KeyboardReads(), 2);
  platform::fault::setTracing(false);
}

TEST_F(KeyboardTest, ALostOrFailedReadAcquiresAgain) {
  Start();
  Key(SDL_SCANCODE_A, true);
  ASSERT_EQ(IsKeyDown(kA), 1);

  platform::input::loseDevices();
  Key(SDL_SCANCODE_A, false);
  // The release came while the device was lost, so 0 shows that this same call acquired and read
  // again; the cached table still said 1.
  EXPECT_EQ(IsKeyDown(kA), 0);

  Key(SDL_SCANCODE_A, true);
  platform::fault::inject("dinput.read", platform::fault::Mode::Once);
  EXPECT_EQ(IsKeyDown(kA), 1);

  // When acquiring fails too, the cached table stands until a later read.
  platform::input::loseDevices();
  Key(SDL_SCANCODE_A, false);
  platform::fault::inject("dinput.acquire", platform::fault::Mode::Once);
  EXPECT_EQ(IsKeyDown(kA), 1);
  platform::clock::advanceMs(1);
  EXPECT_EQ(IsKeyDown(kA), 0);
}

TEST_F(KeyboardTest, AfterTheLossChainTheFirstCheckRestartsAndAnswersUp) {
  Start();
  Key(SDL_SCANCODE_ESCAPE, true);
  ASSERT_EQ(IsKeyDown(kEscape), 1);
  TermDirectInput();
  EXPECT_FALSE(platform::input::systemReady());
  // Escape is still held, but the check that restarts the system answers 0; the next one reads the
  // real state.
  EXPECT_EQ(IsKeyDown(kEscape), 0);
  EXPECT_TRUE(platform::input::systemReady());
  EXPECT_EQ(IsKeyDown(kEscape), 1);

  // With a close posted nothing is started again.
  TermDirectInput();
  MainWindow().closePosted = 1;
  EXPECT_EQ(IsKeyDown(kEscape), 0);
  EXPECT_FALSE(platform::input::systemReady());
  MainWindow().closePosted = 0;
}

TEST_F(KeyboardTest, WithoutTheChangeSignalTheKeyboardStillWorks) {
  EnableLog();
  // Must be set before Start, because the event is set up during startup.
  platform::fault::inject("dinput.event", platform::fault::Mode::Always);
  Start();
  EXPECT_NE(LogText().find("キーボードイベントのセットアップが失敗しました"), std::string::npos);
  Key(SDL_SCANCODE_ESCAPE, true);
  // With no signal to force a read, the press is sure to show only once a new millisecond begins.
  platform::clock::advanceMs(1);
  EXPECT_EQ(IsKeyDown(kEscape), 1);
}

TEST_F(KeyboardTest, AnInputSystemThatCannotBeMadeFailsWithMinusOne) {
  EnableLog();
  Start();
  // InitDirectInput just returns 0 when already started, so the system is ended first to reach the
  // failing step.
  TermDirectInput();
  platform::fault::inject("dinput.initialize", platform::fault::Mode::Once);
  EXPECT_EQ(InitDirectInput(), -1);
  EXPECT_FALSE(platform::input::systemReady());
  EXPECT_NE(LogText().find("初期化に失敗"), std::string::npos);
  // One failed acquire is tried again.
  platform::fault::inject("dinput.acquire", platform::fault::Mode::Once);
  EXPECT_EQ(InitDirectInput(), 0);
  EXPECT_EQ(InitDirectInput(), 0);  // already started
  EXPECT_EQ(TermDirectInput(), 0);
  EXPECT_EQ(TermDirectInput(), 0);
}

TEST_F(KeyboardTest, AKeyboardThatCannotBeAcquiredEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EnableLog();
  platform::fault::inject("dinput.acquire", platform::fault::Mode::Always);
  // Start runs in a child process that inherits the injected fault, so started_ stays false here
  // and TearDown skips EngineShutdown.
  EXPECT_EXIT(Start(), ::testing::ExitedWithCode(255), "");
  EXPECT_NE(LogText().find("キーボードデバイスの取得に失敗しました"), std::string::npos);
}

TEST_F(KeyboardTest, AtMostEightJoypadsAreSetUpAndFailingOnesAreSkipped) {
  EnableLog();
  // Ten pads minus the failing first leave nine, one more than the limit of eight.
  int ids[10];
  for (int& id : ids) id = host().addJoypad("pad", "product");
  platform::fault::inject("dinput.range", platform::fault::Mode::Once);  // the first pad's X axis
  Start();
  const DirectInputState& s = DirectInput();
  EXPECT_EQ(s.joypadCount, 8);
  std::string log = LogText();
  EXPECT_NE(log.find("ジョイパッドデバイスのＸ軸関係の設定に失敗しました"), std::string::npos);
  EXPECT_NE(log.find("デバイスの製品登録名:product"), std::string::npos);

  // The pads that were set up read in their range.
  platform::input::JoypadState st;
  // The failed pad takes no slot, so ids[1] is joypads[0]. A full deflection of 32767 reads as
  // 1000.
  host().setJoypadAxis(ids[1], platform::input::AxisY, 32767);
  ASSERT_EQ(platform::input::readJoypad(s.joypads[0].device, st), platform::input::ReadResult::Ok);
  EXPECT_EQ(st.axes[platform::input::AxisY], 1000);
}

}  // namespace
