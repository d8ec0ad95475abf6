// The graphics manager's start and the drawing-state operations, seen through
// the order in which they reach the two halves of the table.
#include <gtest/gtest.h>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "recording_back_end.h"

namespace {

using Trace = std::vector<std::string>;

class DrawStateTest : public GraphicsTest {};

TEST_F(DrawStateTest, StartLeavesTheInitialStateAndAsksBothHalves) {
  // InitGraphicsManager does nothing on a manager that already runs, as the second call below
  // shows, so the fixture's manager is shut down first. The Clear drops what the shutdown
  // recorded, and the trace then begins with the start itself.
  DeleteAllGraphHandles(0);
  TermGraphicsManager();
  backEnd.Clear();
  SetUseVideoMemory(2);
  InitGraphicsManager();
  const DrawScreenState& s = *GetDrawScreenState();
  EXPECT_EQ(s.drawTarget, kFrontScreen);
  EXPECT_EQ(s.drawArea, (Rect{0, 0, 640, 480}));
  EXPECT_EQ(s.blendMode, BlendNone);
  EXPECT_EQ(s.modulateColor, kModulateNone);
  EXPECT_EQ(s.maskValid, 1);
  EXPECT_EQ(s.use3D, 1);
  EXPECT_EQ(s.systemMemory, 0);
  EXPECT_EQ(s.colorBitDepth, 0);
  EXPECT_EQ(GraphicsManager().direct3DUsable, 1);
  // Slot 0 goes to the DirectDraw half first; state slots to Direct3D first.
  // Last the default font's glyph cache becomes a texture graph, filled.
  EXPECT_EQ(backEnd.Trace(), (Trace{"dd0", "d3d0", "d3d29", "dd29", "d3d13", "dd13", "d3d13", "dd13", "d3d53", "dd53",
                                    "d3d1", "d3d25"}));
  backEnd.Clear();
  EXPECT_EQ(InitGraphicsManager(), 0);  // a second start changes nothing
  EXPECT_TRUE(backEnd.calls.empty());
}

TEST_F(DrawStateTest, ADirect3DHalfThatRefusesSlotZeroIsNeverAskedAgain) {
  // The refusal has to be in place before the restart, because slot 0 is called while the manager
  // starts and its answer decides direct3DUsable.
  backEnd.results[kDrawOpHalfDirect3D][0] = -1;
  RestartGraphicsManager();
  EXPECT_EQ(GraphicsManager().direct3DUsable, 0);
  SetBlendMode(BlendAdd, 10);
  ClearDrawTarget();
  SetDrawClipRect(1, 1, 5, 5);
  SetBackfaceCulling(1);
  // With both halves usable, a blend or clip change records a d3d entry before its dd entry. Here
  // each of the four operations leaves its dd entry alone.
  EXPECT_EQ(backEnd.Trace(), (Trace{"dd11", "dd33", "dd13", "dd53"}));
  // The third argument asks for a Direct3D graph. With that half unusable the graph is still made,
  // but in the DirectDraw half, which is back end 0.
  int h = CreateGraphHandle(2, 2, 1, 0);
  EXPECT_EQ(GetGraphRecord(h)->settings.backEnd, 0);
}

TEST_F(DrawStateTest, BlendModeIsClampedAndComparedAsPassed) {
  SetBlendMode(BlendAlpha, 300);
  EXPECT_EQ(GetDrawScreenState()->blendMode, BlendAlpha);
  EXPECT_EQ(GetDrawScreenState()->blendParam, 255);
  SetBlendMode(BlendAlpha, 300);  // 300 differs from the stored 255
  SetBlendMode(BlendAlpha, 255);  // unchanged: no call
  // Two of the three calls get through. The second compares the raw 300 with the stored 255, finds
  // a difference and calls both halves again, while the third compares 255 with 255 and stops.
  EXPECT_EQ(backEnd.Trace(), (Trace{"d3d11", "dd11", "d3d11", "dd11"}));
  backEnd.Clear();
  // This mode is handed to both halves but not stored, so the state still names the mode and
  // parameter set before it.
  SetBlendMode(BlendTextureAlpha, 1);
  EXPECT_EQ(GetDrawScreenState()->blendMode, BlendAlpha);
  EXPECT_EQ(GetDrawScreenState()->blendParam, 255);
  ASSERT_EQ(backEnd.calls.size(), 2u);
  EXPECT_EQ(backEnd.calls[1].args, (std::vector<int64_t>{7, 1}));
  // The lower end of the clamp: -4 is stored as 0, as 300 was stored as 255.
  SetBlendMode(BlendSub, -4);
  EXPECT_EQ(GetDrawScreenState()->blendParam, 0);
}

TEST_F(DrawStateTest, DrawAreaIsOrderedClampedAndPassedOnUnlessEmpty) {
  // The front screen's area is also cut to the visible desktop, so the back screen is used to see
  // the ordering and clamping alone.
  SetDrawTarget(kBackScreen);
  // Edges are put in order, then each is clamped to the 640 by 480 target. In the last row 700 and
  // 800 both become 640, which leaves no width and makes the area empty.
  struct Case {
    Rect asked;
    Rect area;
    bool empty;
  } cases[] = {
      {{100, 50, 10, 5}, {10, 5, 100, 50}, false},
      {{-20, -20, 700, 500}, {0, 0, 640, 480}, false},
      {{5, 5, 5, 100}, {5, 5, 5, 100}, true},
      {{700, 10, 800, 20}, {640, 10, 640, 20}, true},
  };
  for (const Case& c : cases) {
    backEnd.Clear();
    SetDrawClipRect(c.asked.left, c.asked.top, c.asked.right, c.asked.bottom);
    EXPECT_EQ(GetDrawScreenState()->drawArea, c.area);
    EXPECT_EQ(GraphicsManager().drawAreaEmpty, c.empty ? 1 : 0);
    // An empty area is stored and flagged but not sent on, so the halves keep the last area that
    // was not empty.
    if (c.empty) {
      EXPECT_TRUE(backEnd.calls.empty());
    } else {
      ASSERT_EQ(backEnd.Trace(), (Trace{"d3d13", "dd13"}));
      // The DirectDraw call is the second of the pair, and it receives the ordered and clamped
      // edges, not the ones asked for.
      EXPECT_EQ(backEnd.calls[1].args, (std::vector<int64_t>{c.area.left, c.area.top, c.area.right, c.area.bottom}));
    }
  }
}

TEST_F(DrawStateTest, FrontScreenAreaKeepsToTheDesktop) {
  // The desktop is measured at window creation; the client area moves.
  int desktopWidth = MainWindow().desktopWidth;
  int desktopHeight = MainWindow().desktopHeight;
  // The rows place a 640 wide client area across and beyond the desktop's edges, which needs a
  // desktop wider than that.
  ASSERT_GT(desktopWidth, 640);
  // The area is in client coordinates. A client area starting at -20, -10 has its first 20 columns
  // and 10 rows off the desktop, so drawing starts at 20, 10. One starting at -900 would give a
  // top of 900, which is held at 480 so that the result is empty and not inverted.
  struct Case {
    const char* what;
    Rect client;
    Rect area;
  } cases[] = {
      {"on the desktop", {10, 10, 650, 490}, {0, 0, 640, 480}},
      {"off the top left", {-20, -10, 620, 470}, {20, 10, 640, 480}},
      {"off the right", {desktopWidth - 100, 0, desktopWidth + 540, 480}, {0, 0, 100, 480}},
      {"wholly off to the right", {desktopWidth + 5, 0, desktopWidth + 645, 480}, {0, 0, 0, 480}},
      {"wholly off above", {0, -900, 640, -420}, {0, 480, 640, 480}},
      {"below the desktop", {0, desktopHeight + 1, 640, desktopHeight + 481}, {0, 0, 640, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rectangle is written straight into the window state. The same SetDrawClipRect arguments
    // then give another area, so the window's position counts at each call.
    MainWindow().clientRect = c.client;
    int x1 = 0;
    int y1 = 0;
    SetDrawClipRect(x1, y1, 640, 480);
    const Rect& a = GetDrawScreenState()->drawArea;
    EXPECT_EQ(a, c.area);
    EXPECT_LE(a.left, a.right);
    EXPECT_LE(a.top, a.bottom);
    // The caller's coordinate and the saved area keep what was asked for, even in the rows where
    // the desktop moved the stored left edge.
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(MainWindow().savedDrawArea, (Rect{0, 0, 640, 480}));
  }
}

TEST_F(DrawStateTest, DrawTargetKeepsOrResetsTheAreaBySize) {
  int same = CreateGraphHandle(640, 480, 0, 0);
  int small = CreateGraphHandle(64, 32, 0, 0);
  SetDrawClipRect(10, 20, 30, 40);
  // The new target is as large as the front screen, so the area set above still fits and is kept.
  // The 64 by 32 target below gets its full size instead.
  ASSERT_EQ(SetDrawTarget(same), 0);
  EXPECT_EQ(GetDrawScreenState()->drawArea, (Rect{10, 20, 30, 40}));
  EXPECT_EQ(GetDrawScreenState()->windowOffset, (Rect{}));
  ASSERT_EQ(SetDrawTarget(small), 0);
  EXPECT_EQ(GetDrawScreenState()->drawArea, (Rect{0, 0, 64, 32}));
  EXPECT_EQ(GetDrawScreenState()->targetWidth, 64);
  ASSERT_EQ(SetDrawTarget(kFrontScreen), 0);
  Rect client;
  GetClientScreenRect(&client);
  // Only drawing to the front screen needs the client area's place on the desktop. For a graph
  // target the offset is all zero.
  EXPECT_EQ(GetDrawScreenState()->windowOffset, client);
}

TEST_F(DrawStateTest, ATargetNoHalfTakesLeavesThePreviousOne) {
  int g = CreateGraphHandle(64, 32, 0, 0);
  SetDrawTarget(kBackScreen);
  SetDrawClipRect(1, 2, 3, 4);
  backEnd.Clear();
  // Slot 29 is refused for this one graph only, so the return to the previous target can succeed.
  backEnd.answer = [g](const DrawCall& c) { return c.slot == 29 && c.args[0] == g ? -1 : 0; };
  EXPECT_EQ(SetDrawTarget(g), -1);
  EXPECT_EQ(GetDrawTarget(), kBackScreen);
  EXPECT_EQ(GetDrawScreenState()->drawArea, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(GetDrawScreenState()->targetWidth, 640);
  EXPECT_EQ(GetDrawScreenState()->maskValid, 1);
  // The first pair offers the new graph to both halves, and the second pair sets the back screen
  // again after both have refused.
  EXPECT_EQ(backEnd.Trace(), (Trace{"d3d29", "dd29", "d3d29", "dd29"}));
  EXPECT_EQ(backEnd.calls[3].args[0], kBackScreen);
}

TEST_F(DrawStateTest, WhenNoTargetIsTakenTheBackScreenIsTheLastResort) {
  int g = CreateGraphHandle(64, 32, 0, 0);
  ASSERT_EQ(SetDrawTarget(g), 0);
  // Now both halves refuse every target, so going back to the previous graph fails as well. The
  // state then names the back screen with its full area, and the call still reports -1.
  backEnd.results[0][29] = -1;
  backEnd.results[1][29] = -1;
  EXPECT_EQ(SetDrawTarget(kFrontScreen), -1);
  EXPECT_EQ(GetDrawTarget(), kBackScreen);
  EXPECT_EQ(GetDrawScreenState()->drawArea, (Rect{0, 0, 640, 480}));
}

TEST_F(DrawStateTest, AnInvalidTargetChangesNothing) {
  SetDrawTarget(kBackScreen);
  backEnd.Clear();
  int stale = CreateGraphHandle(8, 8, 0, 0);
  DeleteGraphHandle(stale, 0);
  backEnd.Clear();
  // A deleted graph, a negative number that is no target, a handle of another kind and a number
  // without the graph kind's bits. Each is turned away before slot 29 is called.
  for (int target : {stale, -3, MakeEngineHandle(kHandleSound, 0, 0), 12345}) {
    EXPECT_EQ(SetDrawTarget(target), -1);
  }
  EXPECT_EQ(GetDrawTarget(), kBackScreen);
  EXPECT_TRUE(backEnd.CallsOf(0, 29).empty());
  EXPECT_EQ(GetDrawScreenState()->maskValid, 1);
}

TEST_F(DrawStateTest, StoppedGraphicsLeaveTheStateAlone) {
  // While graphics are stopped these operations report 0 and do nothing, so a return of 0 does not
  // prove that the state changed.
  SetGraphicsStopped(1);
  EXPECT_EQ(SetBlendMode(BlendAdd, 3), 0);
  EXPECT_EQ(SetDrawTarget(kBackScreen), 0);
  EXPECT_EQ(SetDrawClipRect(1, 1, 2, 2), 0);
  EXPECT_EQ(ClearDrawTarget(), 0);
  SetGraphicsStopped(0);
  EXPECT_TRUE(backEnd.calls.empty());
  EXPECT_EQ(GetDrawTarget(), kFrontScreen);
}

// ClipRect treats the edges one by one. A rectangle wholly to the right collapses onto the bound,
// 200 to 300 becoming 100 to 100, and a reversed one stays reversed, so a caller that needs
// ordered edges must order them itself.
TEST(ClipRectTest, ClampsEachEdgeWithoutReordering) {
  struct Case {
    Rect in;
    Rect out;
  } cases[] = {
      {{-10, -10, 5, 5}, {0, 0, 5, 5}},
      {{200, 0, 300, 50}, {100, 0, 100, 50}},
      {{50, 60, 10, 20}, {50, 60, 10, 20}},
  };
  const Rect bounds{0, 0, 100, 100};
  for (const Case& c : cases) {
    Rect r = c.in;
    EXPECT_EQ(ClipRect(&r, &bounds), 0);
    EXPECT_EQ(r, c.out);
  }
}

}  // namespace
