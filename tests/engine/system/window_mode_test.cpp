/*
 * Checks the window's settings and geometry: switching between window and full screen, following
 * moves, cutting the title, showing the cursor, and turning pixels into a window region. The
 * fixture sets the screen size but does not start the engine, so a test can pick its mode first,
 * and one that starts the engine also shuts it down. Moves are injected as host events and reach
 * the client rectangle when messages are pumped or a mode switch ends. The region tests need no
 * engine and call the builder directly.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_restore.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/system/engine_startup.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "engine/system/window_shape.h"
#include "platform/region.h"
#include "platform/window.h"
#include "support/engine_fixture.h"

namespace {

class WindowModeTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetScreenMode(600, 450, 16, -1);
  }
};

// Without a window the call still succeeds and stores the mode, which a later start-up can use;
// repeating the same mode is accepted too.
TEST_F(WindowModeTest, BeforeStartupOnlyTheFlagChanges) {
  EXPECT_EQ(ChangeWindowMode(1), 0);
  EXPECT_EQ(MainWindow().settings.windowMode, 1);
  EXPECT_EQ(ChangeWindowMode(1), 0);
  EXPECT_EQ(ChangeWindowMode(0), 0);
  EXPECT_EQ(MainWindow().settings.windowMode, 0);
  EXPECT_EQ(MainWindow().mainWindow, kNoWindow);
}

TEST_F(WindowModeTest, SwitchingModesRestylesAndPlacesTheWindow) {
  ChangeWindowMode(1);
  ASSERT_EQ(EngineStartup(), 0);
  WindowHandle w = QueryMainWindowHandle();
  EXPECT_TRUE(platform::windowStyle(w) & platform::style::Caption);

  ChangeWindowMode(0);
  EXPECT_EQ(IsWindowedMode(), 0);
  // The comparison is exact: in full screen the style is Popup and nothing else, so the caption is
  // gone.
  EXPECT_EQ(platform::windowStyle(w), platform::style::Popup);
  Rect client;
  GetClientScreenRect(&client);
  // The client area starts at the screen's origin and has the size given to SetScreenMode.
  EXPECT_EQ(client, (Rect{0, 0, 600, 450}));
  EXPECT_EQ(MainWindow().modeChangeRunning, 0);

  ChangeWindowMode(1);
  EXPECT_TRUE(platform::windowStyle(w) & platform::style::Visible);
  GetClientScreenRect(&client);
  EXPECT_EQ(client.width(), 600);
  EXPECT_EQ(client.height(), 450);
  EngineShutdown();
}

TEST_F(WindowModeTest, MovedWindowUpdatesClientRectAndFrontScreenOffset) {
  ChangeWindowMode(1);
  ASSERT_EQ(EngineStartup(), 0);
  // With the front screen as target, windowOffset has to follow the client rectangle, which the
  // loop checks after each move.
  SetDrawTarget(kFrontScreen);
  // A position beyond the 16-bit words of a window message is held to them.
  struct Case {
    int x, y;
    Rect client;
  } cases[] = {{40, -20, {40, -20, 640, 430}},
               {INT_MAX - 1, INT_MIN, {32767, -32768, 32767 + 600, -32768 + 450}},
               {-70000, 70000, {-32768, 32767, -32768 + 600, 32767 + 450}}};
  for (const Case& c : cases) {
    platform::HostEvent moved;
    moved.type = platform::HostEvent::Type::Moved;
    moved.x = c.x;
    moved.y = c.y;
    host().queueEvent(moved);
    PumpWindowMessages();
    Rect client;
    GetClientScreenRect(&client);
    EXPECT_EQ(client, c.client) << c.x;
    EXPECT_EQ(GetDrawScreenState()->windowOffset, client) << c.x;
  }
  EngineShutdown();
}

// A window manager puts the window back from full screen where it likes,
// while the switch still runs: the client rectangle follows once it ends,
// and frames are drawn where the window is.
TEST_F(WindowModeTest, AMoveDuringTheSwitchToAWindowIsFollowedAfterIt) {
  ChangeWindowMode(0);
  ASSERT_EQ(EngineStartup(), 0);
  // The callback ignores the switch to full screen. On the way back it merely queues the move, so
  // the event is waiting while the switch is still running.
  host().onFullScreenSwitch([this](bool on) {
    if (on) return;
    platform::HostEvent moved;
    moved.type = platform::HostEvent::Type::Moved;
    moved.x = 1;
    moved.y = 20;
    host().queueEvent(moved);
  });
  ASSERT_EQ(ChangeWindowMode(1), 0);
  // The test does not pump here, so ChangeWindowMode itself must have handled the queued move
  // before it returned.
  Rect client;
  GetClientScreenRect(&client);
  EXPECT_EQ(client, (Rect{1, 20, 601, 470}));
  Point origin;
  platform::clientToScreen(QueryMainWindowHandle(), origin);
  EXPECT_EQ(origin, (Point{1, 20}));
  // The image is as large as the screen, so red in both opposite corners of the frame shows that
  // it was presented whole and not shifted by the window's position.
  const int red = CreateGraphHandle(600, 450, 0, 0);
  FillGraphSolid(red, 255, 0, 0, 255);
  SetDrawTarget(kBackScreen);
  DrawGraph(0, 0, red, 0);
  PresentScreen();
  const platform::HeadlessHost::Frame& shown = host().lastFrame();
  ASSERT_EQ(shown.width, 600);
  ASSERT_EQ(shown.height, 450);
  EXPECT_EQ(shown.at(0, 0), 0xFF0000u);
  EXPECT_EQ(shown.at(599, 449), 0xFF0000u);
  EngineShutdown();
}

// With 254 single bytes and a two-byte character the title needs 256 bytes. Cutting at 255 would
// leave half a character, so the whole character goes and 254 bytes remain. Plain letters fill all
// 255.
TEST_F(WindowModeTest, TitleIsCutAt255BytesWithoutSplittingACharacter) {
  std::string longTitle(254, 'a');
  longTitle += "題";  // two bytes that would end at 256
  SetMainWindowTitle(longTitle.c_str());
  EXPECT_EQ(std::string(MainWindow().settings.title), std::string(254, 'a'));
  SetMainWindowTitle(std::string(300, 'b').c_str());
  EXPECT_EQ(std::string(MainWindow().settings.title), std::string(255, 'b'));
}

// The cursor is already shown after start-up, so asking for it again posts nothing, while hiding
// it posts exactly one message.
TEST_F(WindowModeTest, CursorShownChangesOnlyOnAChange) {
  ChangeWindowMode(1);
  ASSERT_EQ(EngineStartup(), 0);
  size_t before = platform::pendingMessageCount();
  SetCursorShown(1);
  EXPECT_EQ(platform::pendingMessageCount(), before);
  SetCursorShown(0);
  EXPECT_FALSE(platform::cursorVisible());
  EXPECT_EQ(platform::pendingMessageCount(), before + 1);
  SetCursorShown(1);
  EXPECT_TRUE(platform::cursorVisible());
  EngineShutdown();
}

TEST(WindowShape, RegionCoversRunsOfSetPixels) {
  struct Case {
    int bytesPerPixel;
    std::vector<unsigned char> row;  // one row of four pixels
    std::vector<Rect> rects;
  };
  // Right and bottom edges are exclusive, so the row 1,1,0,1 gives one run from 0 to 2 and another
  // from 3 to 4. In the wider formats a pixel counts as set whichever of its bytes is non-zero:
  // 0x80 in the last of four bytes is enough.
  const Case cases[] = {
      {1, {0, 0, 0, 0}, {}},
      {1, {1, 1, 0, 1}, {{0, 0, 2, 1}, {3, 0, 4, 1}}},
      {2, {0, 0, 0, 1, 0, 0, 5, 0}, {{1, 0, 2, 1}, {3, 0, 4, 1}}},
      // Any non-zero byte sets a 3-byte pixel.
      {3, {0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0}, {{0, 0, 1, 1}, {2, 0, 3, 1}}},
      {4, {0, 0, 0, 0x80, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {{0, 0, 4, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytesPerPixel);
    // With a single row, the row's length in bytes serves as the pitch. The caller owns the
    // returned region and deletes it.
    platform::Region* r = BuildRegionFromPixels(4, 1, c.row.data(), static_cast<int>(c.row.size()), c.bytesPerPixel);
    EXPECT_EQ(r->rects(), c.rects);
    delete r;
  }
}

// Each row has two pixels in a pitch of four bytes. The 0xEE bytes are padding that would count as
// set pixels if read; the second row starts at offset 4, where only its second pixel is set.
TEST(WindowShape, RowsAdvanceByThePitch) {
  const unsigned char pixels[] = {1, 0, 0xEE, 0xEE, 0, 1, 0xEE, 0xEE};
  platform::Region* r = BuildRegionFromPixels(2, 2, pixels, 4, 1);
  EXPECT_EQ(r->rects(), (std::vector<Rect>{{0, 0, 1, 1}, {1, 1, 2, 2}}));
  delete r;
}

}  // namespace
