// Graph pieces: handles and the high-water index, shared surfaces with their
// reference counts, delete notification, screen locks, and the transfer of
// pictures into pieces and their alpha planes, clipped to every block.
#include <cstdlib>
#include <vector>

#include "ddraw_fixture.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/surface_table.h"
#include "platform/display.h"

namespace {

// Checks the piece layer by calling it directly and then reading back the tables, surfaces and
// alpha planes it changed. Each test begins with a fresh engine on a 16-bit windowed screen, and
// the fixture's base shuts it down afterwards. The handle, sharing and notification tests make
// bare pieces, while the transfer tests build a synthetic picture, send it into a graph and follow
// the graph's first piece to its surface. Because picture values depend on position, a pixel
// copied from the wrong place shows up as a wrong value.
class BmpDataTest : public DirectDrawTest {
 protected:
  void SetUp() override {
    DirectDrawTest::SetUp();
    Start(64, 48, 16, 1);
  }
  static GraphCreateSettings Plain(int alpha = 0) {
    return GraphCreateSettings{0, static_cast<uint8_t>(alpha), 0, 0, 0, 16};
  }
  // With no parent the piece gets a surface of its own; with one it joins the parent's surface and
  // raises that surface's reference count.
  int Piece(int w, int h, const BmpData* parent = nullptr) {
    GraphCreateSettings s = Plain();
    return AddBmpData(w, h, 0, 0, -1, parent, 0, 0, &s);
  }
  // A 32-bit picture with alpha whose pixel (x, y) is red x, green y, blue 7, alpha 10 x + y.
  GraphImage Picture(int w, int h) {
    GraphImage image{};
    BuildPixelFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    image.width = w;
    image.height = h;
    image.pitch = w * 4;
    // The caller owns this buffer and must release it with FreeGraphImagePixels.
    image.pixels = std::calloc(static_cast<size_t>(w * h), 4);
    auto* p = static_cast<uint32_t*>(image.pixels);
    for (int y = 0; y < h; ++y) {
      // Red moves in steps of 8 and green in steps of 4, the smallest steps that survive 5:6:5, so
      // neighbouring pixels stay distinct on a 16-bit surface.
      for (int x = 0; x < w; ++x)
        p[y * w + x] = static_cast<uint32_t>((10 * x + y) << 24 | (x * 8) << 16 | (y * 4) << 8 | 7);
    }
    return image;
  }
  // Looks only at the first piece, which is enough for graphs small enough to fit in one. An
  // invalid graph gives null, so callers can assert on the result.
  SurfaceRecord* SurfaceOfGraph(int graph) {
    GraphRecord* r = GetGraphRecord(graph);
    return r != nullptr ? GetSurfaceRecord(GetBmpData(r->subHandles[0])->surface) : nullptr;
  }
};

TEST_F(BmpDataTest, HandlesSlotsAndTheHighWaterIndex) {
  const BmpDataTable& table = DirectDraw().bmpData;
  int base = table.highWater;
  int a = Piece(4, 4);
  int b = Piece(4, 4);
  ASSERT_NE(a, -1);
  EXPECT_EQ(EngineHandleType(a), kHandleBmpData);
  EXPECT_EQ(EngineHandleSlot(b), EngineHandleSlot(a) + 1);
  // The check value advances with each new piece and wraps at the limit, hence the modulo.
  EXPECT_EQ(EngineHandleCheck(b), (EngineHandleCheck(a) + 1) % kHandleCheckLimit);
  EXPECT_EQ(DeleteBmpData(a), 0);
  EXPECT_EQ(table.highWater, base + 2);  // a piece below the highest leaves it
  EXPECT_EQ(GetBmpData(a), nullptr);
  EXPECT_EQ(DeleteBmpData(a), 0);  // an invalid handle changes nothing
  EXPECT_EQ(DeleteBmpData(b), 0);
  // Removing the top piece lowers the index by two at once, past the slot that a had already left
  // empty.
  EXPECT_EQ(table.highWater, base);
}

TEST_F(BmpDataTest, ChildPiecesShareTheirParentsSurface) {
  int parent = Piece(16, 16);
  int child = Piece(8, 8, GetBmpData(parent));
  int surface = GetBmpData(parent)->surface;
  EXPECT_EQ(GetBmpData(child)->surface, surface);
  EXPECT_EQ(GetSurfaceRecord(surface)->refCount, 2);
  // The parent gives up only its own reference, so the child keeps the surface alive until it is
  // deleted too.
  DeleteBmpData(parent);
  ASSERT_NE(GetSurfaceRecord(surface), nullptr);
  EXPECT_EQ(GetSurfaceRecord(surface)->refCount, 1);
  DeleteBmpData(child);
  EXPECT_EQ(GetSurfaceRecord(surface), nullptr);
}

TEST_F(BmpDataTest, DeleteNotificationAlsoThroughDeletingAll) {
  // 7 is neither of the values the engine writes, so the 0 after registering and the 1 after
  // deletion must both come from it.
  int notified = 7;
  int a = Piece(4, 4);
  SetBmpDataDeleteNotify(a, &notified);
  EXPECT_EQ(notified, 0);
  DeleteBmpData(a);
  EXPECT_EQ(notified, 1);
  int b = Piece(4, 4);
  SetBmpDataDeleteNotify(b, &notified);
  // Registering b set the flag back to 0, so the 1 below can come only from this call.
  EXPECT_EQ(DeleteAllBmpData(), 0);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(DirectDraw().bmpData.count, 0);
}

TEST_F(BmpDataTest, ScreenLocksStopGraphicsUntilTheLastUnlock) {
  int pitch = 0;
  void* pixels = nullptr;
  ASSERT_EQ(LockBmpData(kBackScreen, &pitch, &pixels), 0);
  EXPECT_EQ(IsGraphicsStopped(), 1);
  int pitch2 = 0;
  void* pixels2 = nullptr;
  // A second lock of the same screen is refused but still reports the pitch and pixels of the lock
  // already held. It isn't counted either: one unlock per screen is enough to let graphics run
  // again.
  EXPECT_EQ(LockBmpData(kBackScreen, &pitch2, &pixels2), -1);
  EXPECT_EQ(pitch2, pitch);
  EXPECT_EQ(pixels2, pixels);
  ASSERT_EQ(LockBmpData(kWorkScreen, nullptr, nullptr), 0);
  EXPECT_EQ(UnlockBmpData(kBackScreen), 0);
  EXPECT_EQ(IsGraphicsStopped(), 1);
  EXPECT_EQ(UnlockBmpData(kWorkScreen), 0);
  EXPECT_EQ(IsGraphicsStopped(), 0);
  EXPECT_EQ(UnlockBmpData(kBackScreen), -1);
  // A screen whose surface was lost skips the lock.
  GetDirectDrawObject()->videoMemory().loseAll();
  EXPECT_EQ(LockBmpData(kBackScreen, &pitch, &pixels), -1);
  // The refused lock must leave no stop behind, since no unlock would follow to lift it.
  EXPECT_EQ(IsGraphicsStopped(), 0);
}

TEST_F(BmpDataTest, PicturesReachThePieceAndItsAlphaPlane) {
  GraphImage image = Picture(6, 5);
  int graph = CreateGraphForImage(&image, nullptr, 0);
  ASSERT_GT(graph, 0);
  ASSERT_EQ(TransferImageToGraph(nullptr, nullptr, nullptr, nullptr, 0, &image, nullptr, 0, 0, graph, 0), 0);
  SurfaceRecord* s = SurfaceOfGraph(graph);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->alphaBuffer, nullptr);
  // Red 8 x, green 4 y, blue 7 in 5:6:5.
  EXPECT_EQ(Pixel(s->surface, 3, 2), static_cast<uint32_t>((24 >> 3) << 11 | (8 >> 2) << 5 | (7 >> 3)));
  // Alpha at (3, 2) is 10 * 3 + 2 = 32.
  EXPECT_EQ(s->alphaBuffer[2 * s->alphaPitch + 3], 32);

  // A part larger than the picture, placed past the graph's corner, copies
  // only what lies inside both.
  FillGraphSolid(graph, 0, 0, 0, 0);
  Rect part{2, 1, 40, 40};
  // Picture (2, 1) lands on graph (3, 2), so each graph pixel reads the picture one column left
  // and one row up: graph (5, 4) takes picture (4, 3), whose alpha is 43.
  ASSERT_EQ(TransferImagePartToGraph(nullptr, nullptr, nullptr, nullptr, 0, &image, nullptr, &part, 3, 2, graph, 0), 0);
  EXPECT_EQ(Pixel(s->surface, 2, 2), 0u);
  EXPECT_EQ(Pixel(s->surface, 3, 2), static_cast<uint32_t>((16 >> 3) << 11 | (4 >> 2) << 5));
  EXPECT_EQ(s->alphaBuffer[4 * s->alphaPitch + 5], 10 * 4 + 3);
  FreeGraphImagePixels(&image);
}

// A part of a picture far from its origin, beyond the graph's own size,
// still lands where it is placed.
TEST_F(BmpDataTest, APartFromFarInThePictureLandsWhereItIsPlaced) {
  GraphImage image = Picture(30, 12);
  const int graph = CreateGraphHandle(8, 6, 0, 1);
  ASSERT_GT(graph, 0);
  SurfaceRecord* s = SurfaceOfGraph(graph);
  // The part starts at column 20 while the graph is only 8 wide, so clipping the source rectangle
  // against the graph's size would wrongly leave nothing to copy.
  const Rect part{20, 7, 24, 10};
  ASSERT_EQ(TransferImagePartToGraph(nullptr, nullptr, nullptr, nullptr, 0, &image, nullptr, &part, 2, 1, graph, 0), 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      const int px = 20 + x, py = 7 + y;
      // For x = y = 0 the source is (20, 7): red 160 and green 28 become 20 << 11 | 7 << 5, and
      // the alpha below is 207. Blue 7 is lost in five bits.
      EXPECT_EQ(Pixel(s->surface, 2 + x, 1 + y), static_cast<uint32_t>((px * 8) >> 3 << 11 | (py * 4) >> 2 << 5))
          << x << "," << y;
      EXPECT_EQ(s->alphaBuffer[(1 + y) * s->alphaPitch + 2 + x], 10 * px + py);
    }
  }
  EXPECT_EQ(Pixel(s->surface, 1, 1), 0u);
  FreeGraphImagePixels(&image);
}

TEST_F(BmpDataTest, AnAlphaPicturesRedBecomesTheAlpha) {
  GraphImage image = Picture(4, 4);
  // With its alpha fields cleared, the colour picture offers no alpha of its own, leaving the
  // second picture as the only source.
  image.format.alphaWidth = 0;
  image.format.alphaMask = 0;
  image.format.alphaShift = 0;
  GraphImage alpha = Picture(4, 4);
  BuildPixelFormatFromMasks(&alpha.format, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  int graph = CreateGraphForImage(&image, &alpha, 0);
  ASSERT_EQ(TransferImageToGraph(nullptr, nullptr, nullptr, nullptr, 0, &image, &alpha, 0, 0, graph, 0), 0);
  SurfaceRecord* s = SurfaceOfGraph(graph);
  ASSERT_NE(s->alphaBuffer, nullptr);
  // The top byte of that pixel holds 31, so 24 proves that red was read.
  EXPECT_EQ(s->alphaBuffer[1 * s->alphaPitch + 3], 24);  // red of (3, 1)
  FreeGraphImagePixels(&image);
  FreeGraphImagePixels(&alpha);
}

TEST_F(BmpDataTest, EightBitScreensCopyThroughTheDeviceContextAndLeaveAlphaAlone) {
  // SetUp has already started a 16-bit engine, which must be shut down before one can start on an
  // 8-bit desktop.
  EngineShutdown();
  Start(64, 48, 8, 1, 320, 240, 8);
  GraphImage image = Picture(4, 4);
  auto* p = static_cast<uint32_t*>(image.pixels);
  p[0] = 0xFFFFFFFFu;  // white
  int graph = CreateGraphForImage(&image, nullptr, 0);
  ASSERT_EQ(TransferImageToGraph(nullptr, nullptr, nullptr, nullptr, 0, &image, nullptr, 0, 0, graph, 0), 0);
  SurfaceRecord* s = SurfaceOfGraph(graph);
  EXPECT_EQ(Pixel(s->surface, 0, 0), 255u);  // the palette's white
  ASSERT_NE(s->alphaBuffer, nullptr);
  // The source pixel's alpha is 255, so a 0 here shows that the transfer did not touch the plane.
  EXPECT_EQ(s->alphaBuffer[0], 0);
  FreeGraphImagePixels(&image);
}

}  // namespace
