// The screen captured into texture graphs: the pixels arrive, the method
// that worked is remembered per class and searched again after a failure,
// the rectangle test, the desktop capture that work surfaces cannot do, and
// graphs larger than the screen.
#include "d3d_fixture.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/system/message_pump.h"

namespace {

class CaptureTest : public Direct3DTest {
 protected:
  static GraphRecord* Blank(int w, int h, bool alpha) {
    GraphImage image = Picture(
        w, h, [](int, int) { return 0u; }, alpha);
    const int graph = GraphOf(image, alpha);
    FreeGraphImagePixels(&image);
    return GetGraphRecord(graph);
  }
  static platform::Surface* TileOf(GraphRecord* g) {
    return GetSurfaceRecord(GetTexData(g->subHandles[0])->surface)->surface;
  }
  // A back screen whose pixel (x, y) holds x + 64 y (16 bits).
  static void Pattern() {
    platform::Surface* back = GetBackSurface();
    for (int y = 0; y < back->height(); ++y)
      for (int x = 0; x < back->width(); ++x) {
        const uint16_t v = static_cast<uint16_t>(x + 64 * y);
        std::memcpy(back->rowPointer(y) + 2 * x, &v, 2);
      }
  }
};

TEST_F(CaptureTest, PixelsArriveAndTheWorkingMethodIsRememberedPerClass) {
  EnableLog();
  Start(320, 240, 16);
  Pattern();
  GraphRecord* plain = Blank(32, 16, false);
  EXPECT_EQ(G_D3D_GetDrawScreenGraph(10, 20, 42, 36, plain, 1), 0);
  EXPECT_EQ(Direct3D().captureMethodPlain, 0);
  EXPECT_EQ(Direct3D().captureMethodAlpha, -1);
  platform::Surface* tile = TileOf(plain);
  EXPECT_EQ(Pixel(tile, 0, 0), 10u + 64u * 20u);
  EXPECT_EQ(Pixel(tile, 31, 15), 41u + 64u * 35u);

  // A remembered method that fails costs one try and a new search: a plain
  // copy from the 5:6:5 screen into a texture with alpha is refused.
  GraphRecord* alpha = Blank(32, 16, true);
  ASSERT_NE(TileOf(alpha)->format().redMask, GetBackSurface()->format().redMask);
  Direct3D().captureMethodAlpha = 1;
  EXPECT_EQ(G_D3D_GetDrawScreenGraph(0, 0, 32, 16, alpha, 1), 0);
  EXPECT_EQ(Direct3D().captureMethodAlpha, 0);
  EXPECT_TRUE(LogHas("Error G_D3D_GetDrawScreenGraphFunction1  BltFast ReturnValue:"));
  // Every line of start-up and of the failure ends once: no blank line.
  EXPECT_EQ(LogText().find("\n\n"), std::string::npos);
}

TEST_F(CaptureTest, TheRectangleTestHoldsForEveryMethod) {
  Start(320, 240, 16);
  Pattern();
  GraphRecord* g = Blank(32, 16, false);
  TileOf(g)->fill(nullptr, 0x1234);
  // Starting exactly at the right edge passes and copies nothing.
  EXPECT_EQ(G_D3D_GetDrawScreenGraph(320, 0, 330, 10, g, 1), 0);
  EXPECT_EQ(Pixel(TileOf(g), 0, 0), 0x1234u);
  // One column wider than the graph fails everywhere and forgets the method.
  EXPECT_EQ(G_D3D_GetDrawScreenGraph(0, 0, 33, 16, g, 1), -1);
  EXPECT_EQ(Direct3D().captureMethodPlain, -1);
  EXPECT_EQ(G_D3D_GetDrawScreenGraph(5, 5, 5, 10, g, 1), -1);

  // A graph larger than the screen gets what the screen reaches.
  GraphRecord* big = Blank(512, 256, false);
  EXPECT_EQ(G_D3D_GetDrawScreenGraph(300, 0, 400, 10, big, 1), 0);
  EXPECT_EQ(Pixel(TileOf(big), 19, 0), 319u);
}

TEST_F(CaptureTest, ADesktopCaptureSkipsTheWorkSurface) {
  Start(320, 240, 16);
  SetDrawTarget(kFrontScreen);
  ASSERT_EQ(IsWindowedMode(), 1);
  GraphRecord* g = Blank(32, 16, false);
  platform::Surface* primary = GetPrimarySurface();
  primary->fill(nullptr, 0x0F0F);
  EXPECT_EQ(G_D3D_GetDrawScreenGraph(0, 0, 32, 16, g, 0), 0);
  EXPECT_EQ(Direct3D().captureMethodPlain, 1);
  EXPECT_EQ(Pixel(TileOf(g), 3, 3), 0x0F0Fu);
}

}  // namespace
