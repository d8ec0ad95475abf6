/*
 * Drives the window procedure with single messages and checks the flags it leaves in the main
 * window record, the values it returns and the lines it logs. The fixture starts the engine in a
 * 600 x 450 window at 16 bits, the baseline against which display changes are judged. Send
 * delivers a message directly, while host events and posted messages take effect when the test
 * pumps. Some tests write fields of the record by hand to reach a state without going through the
 * call that normally sets it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_restore.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/system/engine_startup.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "engine/system/window_proc.h"
#include "platform/window.h"
#include "support/engine_fixture.h"

namespace {

// Counts calls of the restore callback. CountRestore is a plain function without a context
// argument, so the count has to be global.
int g_restoreCalls = 0;
int CountRestore() {
  ++g_restoreCalls;
  return 0;
}

class WindowProcTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    EnableLog();
    SetScreenMode(600, 450, 16, -1);
    ChangeWindowMode(1);
    ASSERT_EQ(EngineStartup(), 0);
    // Cleared after start-up, so that each test counts from zero.
    g_restoreCalls = 0;
  }
  void TearDown() override {
    EngineShutdown();
    EngineTest::TearDown();
  }
  WindowHandle Window() { return QueryMainWindowHandle(); }
  // Returns the procedure's own result, which some tests check; no pump is needed.
  MessageResult Send(uint32_t message, MessageParam wparam, MessageLong lparam) {
    return platform::sendMessage(Window(), message, wparam, lparam);
  }
  bool LogHas(const std::string& text) { return LogText().find(text) != std::string::npos; }
};

// A single pump carries the close request through to the end: the window is destroyed, the quit
// flag is set and the same call returns -1.
TEST_F(WindowProcTest, CloseButtonEndsTheProgramInOrder) {
  platform::HostEvent close;
  close.type = platform::HostEvent::Type::CloseRequested;
  host().queueEvent(close);
  EXPECT_EQ(PumpWindowMessages(), -1);
  EXPECT_EQ(MainWindow().destroyed, 1);
  EXPECT_EQ(MainWindow().quit, 1);
  EXPECT_EQ(MainWindow().endState, 4);
  EXPECT_FALSE(host().windowOpen());
  EXPECT_TRUE(LogHas("ウインドウを閉じようとしています\n"));
}

// The message repeats the fixture's own depth and size, so the program stays open even though no
// restore callback is registered.
TEST_F(WindowProcTest, DisplayChangeThatKeepsSizeAndDepthOnlyMarksItSeen) {
  Send(platform::msg::DisplayChange, 16, platform::packPoint(600, 450));
  EXPECT_EQ(MainWindow().displayChangeSeen, 1);
  EXPECT_EQ(g_restoreCalls, 0);
  EXPECT_EQ(MainWindow().closePosted, 0);
}

TEST_F(WindowProcTest, DisplayChangesThatCannotBeRestoredCloseTheProgram) {
  struct Case {
    int bits, width, height;
  };
  // The sizes in the last two cases fall just short of the 600 x 450 screen: 599 is one pixel too
  // narrow and 449 one line too low.
  const Case cases[] = {{24, 1024, 768}, {8, 1024, 768}, {16, 599, 768}, {32, 800, 449}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits * 100000 + c.width);
    // Both flags are cleared for each case, since a value left by the previous one would hide what
    // this message did. A refused change must not be marked as seen.
    MainWindow().closePosted = 0;
    MainWindow().displayChangeSeen = 0;
    Send(platform::msg::DisplayChange, static_cast<MessageParam>(c.bits), platform::packPoint(c.width, c.height));
    EXPECT_EQ(MainWindow().closePosted, 1);
    EXPECT_EQ(MainWindow().displayChangeSeen, 0);
  }
  EXPECT_TRUE(LogHas(":復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n"));
  EXPECT_TRUE(LogHas(":またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n"));
  EXPECT_EQ(g_restoreCalls, 0);
}

// With a callback registered, a larger screen at 32 bits is accepted: the callback runs once and
// no close is posted.
TEST_F(WindowProcTest, RestorableDisplayChangeRunsTheChain) {
  SetRestoreCallback(CountRestore);
  Send(platform::msg::DisplayChange, 32, platform::packPoint(1280, 1024));
  EXPECT_EQ(g_restoreCalls, 1);
  EXPECT_EQ(MainWindow().displayChangeSeen, 1);
  EXPECT_EQ(MainWindow().closePosted, 0);
}

TEST_F(WindowProcTest, DisplayChangeDuringAModeChangeIsOnlyMarkedSeen) {
  SetRestoreCallback(CountRestore);
  // A change to 24 bits closes the program in the cases above. While a mode change is running it
  // must not, because the switch itself can cause such messages.
  MainWindow().modeChangeRunning = 1;
  Send(platform::msg::DisplayChange, 24, platform::packPoint(1280, 1024));
  EXPECT_EQ(MainWindow().displayChangeSeen, 1);
  EXPECT_EQ(MainWindow().closePosted, 0);
  MainWindow().modeChangeRunning = 0;
}

TEST_F(WindowProcTest, SystemCommandsAndKeys) {
  // The result 1 tells the sender that the screen saver request was dealt with here.
  EXPECT_EQ(Send(platform::msg::SysCommand, platform::syscmd::ScreenSave, 0), 1);
  EXPECT_TRUE(platform::isWindow(Window()));

  // Character 13 is Enter, which arrives as a system character when Alt is held. It requests a
  // toggle only while the setting allows it.
  Send(platform::msg::SysChar, 13, 0);
  EXPECT_EQ(MainWindow().toggleRequested, 0);
  MainWindow().settings.allowUserToggle = 1;
  EXPECT_EQ(Send(platform::msg::SysChar, 13, 0), 0);
  EXPECT_EQ(MainWindow().toggleRequested, 1);
  MainWindow().toggleRequested = 0;
  MainWindow().settings.allowUserToggle = 0;

  // The wheel's movement sits in the high word, 120 for each notch. Two notches up and one down
  // leave 1, which needs the word read as signed: unsigned, -120 would be 65416.
  Send(platform::msg::MouseWheel, static_cast<MessageParam>(platform::packPoint(0, 120)), 0);
  Send(platform::msg::MouseWheel, static_cast<MessageParam>(platform::packPoint(0, 120)), 0);
  Send(platform::msg::MouseWheel, static_cast<MessageParam>(platform::packPoint(0, -120)), 0);
  EXPECT_EQ(MainWindow().wheelCount, 1);
}

// The first request comes through the host and the queue, the second is sent directly; the
// setting, not the route, decides whether it counts.
TEST_F(WindowProcTest, MaximiseRequestsAToggleOnlyWhenAllowed) {
  platform::HostEvent max;
  max.type = platform::HostEvent::Type::Maximized;
  host().queueEvent(max);
  PumpWindowMessages();
  EXPECT_EQ(MainWindow().toggleRequested, 0);
  MainWindow().settings.allowUserToggle = 1;
  Send(platform::msg::Size, platform::sizekind::Maximized, 0);
  EXPECT_EQ(MainWindow().toggleRequested, 1);
}

// The procedure receives a pointer to the proposed rectangle and may rewrite it. In a window it
// leaves the rectangle alone; in full screen it puts the window's present rectangle back, which
// cancels the drag.
TEST_F(WindowProcTest, FullScreenWindowCannotBeDragged) {
  Rect proposed{5, 5, 100, 100};
  Send(platform::msg::Moving, 0, reinterpret_cast<MessageLong>(&proposed));
  EXPECT_EQ(proposed, (Rect{5, 5, 100, 100}));
  // Only the stored mode changes, not the window itself, and it is put back below before the
  // fixture shuts the engine down.
  MainWindow().settings.windowMode = 0;
  Send(platform::msg::Moving, 0, reinterpret_cast<MessageLong>(&proposed));
  Rect window;
  platform::getWindowRect(Window(), window);
  EXPECT_EQ(proposed, window);
  MainWindow().settings.windowMode = 1;
}

TEST_F(WindowProcTest, MouseMessagesHideTheCursorInFullScreen) {
  EXPECT_TRUE(platform::cursorVisible());
  Send(platform::msg::MouseMove, 0, 0);
  EXPECT_TRUE(platform::cursorVisible());
  // Writing the field directly does not touch the cursor, so it is the next mouse message that
  // hides it.
  MainWindow().cursorShown = 0;
  Send(platform::msg::LButtonDown, 0, 0);
  EXPECT_FALSE(platform::cursorVisible());
}

TEST_F(WindowProcTest, DroppedFilesAreHeldUntilReleased) {
  // The list travels as a pointer in wparam, so it is allocated on the heap to outlast the post,
  // and the test does not use it afterwards.
  auto* list = new platform::DroppedFileList{{"a.bmp", "b.png"}};
  platform::postMessage(Window(), platform::msg::DropFiles, reinterpret_cast<MessageParam>(list), 0);
  PumpWindowMessages();
  ASSERT_EQ(MainWindow().droppedFileCount, 2);
  EXPECT_STREQ(MainWindow().droppedFiles[1], "b.png");
}

TEST_F(WindowProcTest, DeactivationAndReactivationFollowFocus) {
  // Both focus changes are queued before pumping, since a pump that saw only the loss would wait
  // for the window to become active again.
  host().queueFocus(false);
  host().queueFocus(true);
  PumpWindowMessages();
  EXPECT_EQ(MainWindow().active, 1);
  EXPECT_EQ(MainWindow().surfacesLost, 0);
}

}  // namespace
