// The DirectDraw half's storage, target and state slots: graph storage,
// draw targets with the clipper, clearing, fills, colour keys, pixel formats,
// restoring lost surfaces and copying the screen into a graph.
#include "ddraw_fixture.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graph_restore.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/surface_table.h"
#include "engine/system/message_pump.h"
#include "platform/display_device.h"

namespace {

// Each test begins with the library started in a 64 x 48 window at 16 bits, and the expected pixel
// values and edge positions below are worked out from that size and the 5-6-5 layout.
class SlotsTest : public DirectDrawTest {
 protected:
  void SetUp() override {
    DirectDrawTest::SetUp();
    Start(64, 48, 16, 1);
  }
  const DrawOpTable& Half() { return DrawOps(kDrawOpHalfDirectDraw); }
  // Goes from the handle to its record, to the first piece, to that piece's surface record and so
  // to the platform surface. Nothing is checked for null on the way, so the graph must be live and
  // have at least one piece.
  platform::Surface* SurfaceOf(int graph) {
    return GetSurfaceRecord(GetBmpData(GetGraphRecord(graph)->subHandles[0])->surface)->surface;
  }
};

TEST_F(SlotsTest, GraphStorageIsOnePieceOfAnOwnSurface) {
  int graph = CreateGraphHandle(20, 10, 0, 0);
  GraphRecord* r = GetGraphRecord(graph);
  ASSERT_EQ(r->subHandleCount, 1);
  BmpData* piece = GetBmpData(r->subHandles[0]);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->owner, graph);
  EXPECT_EQ(piece->width, 20);
  EXPECT_EQ(SurfaceOf(graph)->width(), 20);
  // Compared with its own earlier value, so pieces held elsewhere do not matter.
  int before = DirectDraw().bmpData.count;
  DeleteGraphHandle(graph, 0);
  EXPECT_EQ(DirectDraw().bmpData.count, before - 1);
}

TEST_F(SlotsTest, DrawTargetsMoveTheClipperAndDirect3DGraphsAreRefused) {
  platform::DisplayDevice* device = GetDisplayDevice();
  ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  EXPECT_EQ(GetDrawTargetSurface(), GetBackSurface());
  EXPECT_NE(device->clipperOf(GetPrimarySurface()), nullptr);
  ASSERT_EQ(SetDrawTarget(kFrontScreen), 0);
  EXPECT_EQ(device->clipperOf(GetPrimarySurface()), nullptr);
  EXPECT_EQ(IsDrawingOnWindowFront(), 1);

  int graph = CreateGraphHandle(8, 8, 0, 0);
  EXPECT_EQ(G_DDraw_SetDrawTarget(graph), 0);
  EXPECT_EQ(GetDrawTargetSurface(), SurfaceOf(graph));
  // Marks the DirectDraw graph as a Direct3D one without creating such a graph. It is already the
  // draw target, so the clear meets the changed flag too and answers -1 until the back screen is
  // selected. The flag is put back at the end, matching the storage the graph really has.
  GetGraphRecord(graph)->settings.backEnd = 1;
  EXPECT_EQ(G_DDraw_SetDrawTarget(graph), -1);
  EXPECT_EQ(G_DDraw_ClearDrawTarget(), -1);
  EXPECT_EQ(G_DDraw_SetDrawTarget(kBackScreen), 0);
  EXPECT_EQ(G_DDraw_ClearDrawTarget(), 0);
  GetGraphRecord(graph)->settings.backEnd = 0;
}

TEST_F(SlotsTest, ClearingTheFrontScreenClearsTheClientAreaOnTheDesktopOnly) {
  platform::Surface* primary = GetPrimarySurface();
  primary->fill(nullptr, 0xFFFF);
  SetDrawTarget(kFrontScreen);
  Rect client;
  GetClientScreenRect(&client);
  ClearDrawTarget();
  // The client area is 64 x 48, so offsets 63 and 47 are its last pixel, while 64 and -1 lie just
  // outside and must keep the white fill.
  EXPECT_EQ(Pixel(primary, client.left, client.top), 0u);
  EXPECT_EQ(Pixel(primary, client.left + 63, client.top + 47), 0u);
  EXPECT_EQ(Pixel(primary, client.left + 64, client.top), 0xFFFFu);
  EXPECT_EQ(Pixel(primary, client.left - 1, client.top), 0xFFFFu);
}

TEST_F(SlotsTest, GraphTargetsAreClearedAndFilled) {
  int graph = CreateGraphHandle(8, 8, 0, 0);
  ASSERT_EQ(FillGraphSolid(graph, 255, 0, 0, 255), 0);
  EXPECT_EQ(Pixel(SurfaceOf(graph), 7, 7), 0xF800u);
  SetDrawTarget(graph);
  ClearDrawTarget();
  EXPECT_EQ(Pixel(SurfaceOf(graph), 7, 7), 0u);
}

TEST_F(SlotsTest, ColourKeyAndPixelFormatSlots) {
  int graph = CreateGraphHandle(8, 8, 0, 0);
  GraphRecord* r = GetGraphRecord(graph);
  ASSERT_EQ(Half().SetTransparentColor(r, 255, 0, 255), 0);
  // The record keeps the key as 24-bit colour, while the surface holds it in its own format: red
  // 31 << 11 plus blue 31 gives 0xF81F.
  EXPECT_EQ(GetSurfaceRecord(GetBmpData(r->subHandles[0])->surface)->colorKey, 0x00FF00FF);
  EXPECT_EQ(SurfaceOf(graph)->colorKey(), 0xF81Fu);
  PixelFormat f{};
  Half().GetGraphPixelFormat(&f, nullptr);
  EXPECT_EQ(f.redMask, 0xF800u);

  // The shutdown ends the graph's life, so r must not be used after it. On an 8-bit desktop the
  // slot reports a 24-bit format instead of the screen's.
  EngineShutdown();
  Start(64, 48, 16, 1, 320, 240, 8);
  Half().GetGraphPixelFormat(&f, nullptr);
  EXPECT_EQ(f.bitsPerPixel, 24);
  EXPECT_EQ(f.redMask, 0xFF0000u);
  EXPECT_EQ(f.greenMask, 0xFF00u);
  EXPECT_EQ(f.blueMask, 0xFFu);
}

TEST_F(SlotsTest, LostGraphSurfacesAreRestoredAndReported) {
  int graph = CreateGraphHandle(8, 8, 0, 0);
  GraphRecord* r = GetGraphRecord(graph);
  EXPECT_EQ(Half().RestoreGraph(r), 0);
  ASSERT_TRUE(SurfaceOf(graph)->inVideoMemory());
  GetDirectDrawObject()->videoMemory().loseAll();
  // Here -1 reports that the surface had been lost, not that restoring failed: it is usable
  // afterwards, and the next call finds nothing lost and answers 0.
  EXPECT_EQ(Half().RestoreGraph(r), -1);
  EXPECT_FALSE(SurfaceOf(graph)->isLost());
  EXPECT_EQ(Half().RestoreAllGraphs(), 0);
}

TEST_F(SlotsTest, ScreenCopiesIntoAGraphAreCheckedAndClipped) {
  SetDrawTarget(kBackScreen);
  platform::Surface* back = GetBackSurface();
  // Column x holds x + 1, so a copied pixel tells which column it came from and 0 means nothing
  // was written.
  for (int x = 0; x < 64; ++x) SetPixel(back, x, 10, static_cast<uint32_t>(x + 1));
  int graph = CreateGraphHandle(16, 4, 0, 0);
  GraphRecord* r = GetGraphRecord(graph);
  // An empty width is refused, and so is one of 17 for a graph 16 wide. The range 56 to 72 is
  // exactly 16 and passes, but only columns 56 to 63 exist, giving values 57 to 64 in the graph's
  // first eight columns.
  EXPECT_EQ(Half().GetDrawScreenGraph(5, 10, 5, 14, r, 1), -1);
  EXPECT_EQ(Half().GetDrawScreenGraph(0, 10, 17, 14, r, 1), -1);
  ASSERT_EQ(Half().GetDrawScreenGraph(56, 10, 72, 14, r, 1), 0);  // cut at the screen's right edge
  EXPECT_EQ(Pixel(SurfaceOf(graph), 0, 0), 57u);
  EXPECT_EQ(Pixel(SurfaceOf(graph), 7, 0), 64u);
  EXPECT_EQ(Pixel(SurfaceOf(graph), 8, 0), 0u);
}

}  // namespace
