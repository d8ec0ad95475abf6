// Presentation: the copy into the window's client area with its clipping at
// the desktop's edges, the flip in full screen, drawing on the front screen,
// the present count, the vertical-blank waits and the rectangle copy.
#include "ddraw_fixture.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "platform/clock.h"
#include "platform/display_device.h"
#include "platform/window.h"

namespace {

class PresentTest : public DirectDrawTest {
 protected:
  // Back buffer pixel (x, y) gets a value that tells its column.
  void PaintColumns() {
    platform::Surface* back = GetBackSurface();
    for (int y = 0; y < back->height(); ++y) {
      for (int x = 0; x < back->width(); ++x) SetPixel(back, x, y, static_cast<uint32_t>(x + 1));
    }
  }
  // Moves the main window so that its client area's left edge is at `left`.
  void MoveClientLeftTo(int left) {
    WindowHandle w = MainWindow().mainWindow;
    Rect window;
    platform::getWindowRect(w, window);
    Rect client;
    GetClientScreenRect(&client);
    platform::setWindowPos(w, window.left + (left - client.left), window.top, 0, 0, platform::swp::NoSize);
    GetClientScreenRect(&client);
    ASSERT_EQ(client.left, left);
  }
};

TEST_F(PresentTest, WindowCopyIsClippedAtTheDesktopEdges) {
  Start(100, 20, 16, 1, 320, 240, 16);
  SetDrawTarget(kBackScreen);
  PaintColumns();
  Rect client;
  GetClientScreenRect(&client);
  platform::Surface* primary = GetPrimarySurface();

  uint64_t presented = GetPresentCount();
  ASSERT_EQ(PresentScreen(), 0);
  EXPECT_EQ(Pixel(primary, client.left, client.top), 1u);
  EXPECT_EQ(Pixel(primary, client.left + 99, client.top + 19), 100u);
  EXPECT_EQ(host().lastFrame().width, 100);

  MoveClientLeftTo(-30);
  GetClientScreenRect(&client);
  ASSERT_EQ(PresentScreen(), 0);
  EXPECT_EQ(Pixel(primary, 0, client.top), 31u);  // 30 columns into the back buffer lands at x 0
  EXPECT_EQ(Pixel(primary, 69, client.top), 100u);
  EXPECT_EQ(host().lastFrame().at(29, 0), 0u);  // off the desktop: black
  EXPECT_EQ(host().lastFrame().width, 100);

  MoveClientLeftTo(280);
  GetClientScreenRect(&client);
  primary->fill(nullptr, 0);
  ASSERT_EQ(PresentScreen(), 0);
  EXPECT_EQ(Pixel(primary, 280, client.top), 1u);
  EXPECT_EQ(Pixel(primary, 319, client.top), 40u);  // cut at the desktop's right edge

  // A window wholly off the desktop writes nothing and still counts.
  MoveClientLeftTo(400);
  EXPECT_EQ(PresentScreen(), 0);
  EXPECT_EQ(GetPresentCount(), presented + 4);
}

TEST_F(PresentTest, FullScreenFlipsAndCountsFrames) {
  Start(64, 32, 16, 0, 320, 240, 16);
  SetDrawTarget(kBackScreen);
  PaintColumns();
  int before = host().presentedFrames();
  uint64_t presented = GetPresentCount();
  ASSERT_EQ(PresentScreen(), 0);
  EXPECT_EQ(Pixel(GetPrimarySurface(), 10, 5), 11u);
  EXPECT_GT(host().presentedFrames(), before);
  EXPECT_EQ(host().lastFrame().width, 64);
  EXPECT_EQ(PresentScreen(), 0);
  EXPECT_EQ(PresentScreen(), 0);
  EXPECT_EQ(GetPresentCount(), presented + 3);
  EXPECT_EQ(SetScreenMode(32, 32, 16, -1), 0);
  EXPECT_EQ(GetPresentCount(), 0u);
}

// The renderer's software-only, copy-presentation and multithreaded flags
// have no setter in the program; the record is set directly here.
TEST_F(PresentTest, RendererFlagsWithoutSettersReachTheirBranches) {
  struct Case {
    const char* what;
    int softwareOnly;
    int presentByCopy;
    int multithreaded;
  } cases[] = {{"software only", 1, 0, 0}, {"copy presentation", 0, 1, 0}, {"multithreaded", 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DirectDrawState& s = DirectDraw();
    s.softwareOnly = c.softwareOnly;
    s.presentByCopy = c.presentByCopy;
    s.multithreaded = c.multithreaded;
    EnableLog();
    Start(64, 32, 16, 0, 320, 240, 16);
    EXPECT_EQ(GetBackSurface()->inVideoMemory(), c.softwareOnly == 0);
    EXPECT_EQ(IsSoftwareOnlyMode(), c.softwareOnly);
    EXPECT_EQ(LogHas("協調レベルはマルチスレッド対応にします"), c.multithreaded == 1);
    SetDrawTarget(kBackScreen);
    PaintColumns();
    ASSERT_EQ(PresentScreen(), 0);
    EXPECT_EQ(Pixel(GetPrimarySurface(), 10, 5), 11u);
    // A copy leaves the back buffer as it was; a flip hands back the old front.
    const bool copied = c.softwareOnly == 1 || c.presentByCopy == 1;
    EXPECT_EQ(Pixel(GetBackSurface(), 10, 5) == 11u, copied);
    EngineShutdown();
    s.softwareOnly = 0;
    s.presentByCopy = 0;
    s.multithreaded = 0;
  }
}

TEST_F(PresentTest, DrawingOnTheFrontScreenOnlyCountsAndWaitsForTheBlank) {
  for (int windowMode : {1, 0}) {
    SCOPED_TRACE(windowMode);
    Start(64, 32, 16, windowMode, 320, 240, 16);
    PaintColumns();
    SetDrawTarget(kFrontScreen);
    platform::Surface* primary = GetPrimarySurface();
    primary->fill(nullptr, 0);
    uint64_t presented = GetPresentCount();
    uint64_t start = platform::displayClockNs();
    ASSERT_EQ(PresentScreen(), 0);
    EXPECT_EQ(GetPresentCount(), presented + 1);
    EXPECT_EQ(Pixel(primary, 10, 5), 0u);  // nothing copied or flipped
    EXPECT_TRUE(GetDisplayDevice()->inVerticalBlank());
    EXPECT_LE(platform::displayClockNs() - start, 2 * 1000000000ull / 60);
    EngineShutdown();
  }
}

TEST_F(PresentTest, VerticalBlankWaitsEndAndStopOnQuit) {
  Start(64, 32, 16, 1);
  EXPECT_EQ(WaitVerticalBlank(0), 0);
  EXPECT_TRUE(GetDisplayDevice()->inVerticalBlank());
  uint64_t start = platform::displayClockNs();
  EXPECT_EQ(WaitVerticalBlank(3), 0);
  EXPECT_GE(platform::displayClockNs() - start, 2 * 1000000000ull / 60);
  platform::postQuitMessage(0);
  EXPECT_EQ(WaitVerticalBlank(1), -1);
}

TEST_F(PresentTest, RectangleCopiesByEitherMethod) {
  Start(64, 32, 16, 1);
  PaintColumns();
  Rect source{4, 2, 12, 6};
  for (int method : {kCopyByBltFast, kCopyByBitBlt}) {
    SCOPED_TRACE(method);
    DirectDraw().surfaceCopyMethod = method;
    GetWorkSurface()->fill(nullptr, 0);
    EXPECT_EQ(BlitSurfaceRect(GetWorkSurface(), GetBackSurface(), 20, 10, &source), 0);
    EXPECT_EQ(Pixel(GetWorkSurface(), 20, 10), 5u);
    EXPECT_EQ(Pixel(GetWorkSurface(), 27, 13), 12u);
    EXPECT_EQ(Pixel(GetWorkSurface(), 28, 13), 0u);
  }
}

}  // namespace
