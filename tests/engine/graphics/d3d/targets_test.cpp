// Draw targets: the front screen of a window drawn at the client area and
// shown at once, the draw area as the viewport, graph targets (one tile made
// to be drawn into; a DirectDraw graph in system memory handed to the
// software renderer), clearing a graph target, the batch drawn before a
// texture changes, and a graph target kept across a display loss.
#include "d3d_fixture.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "platform/headless_host.h"

namespace {

class TargetsTest : public Direct3DTest {
 protected:
  static int WhitePicture(int width, int height) {
    GraphImage image = Picture(width, height, [](int, int) { return 0xFFFFFFu; });
    const int graph = GraphOf(image);
    FreeGraphImagePixels(&image);
    return graph;
  }
  // A graph of one texture made to be drawn into.
  static int DrawableGraph(int width, int height) {
    GetDrawScreenState()->drawValid = 1;
    const int graph = CreateGraphHandle(width, height, 1, 0);
    GetDrawScreenState()->drawValid = 0;
    return graph;
  }
};

TEST_F(TargetsTest, TheFrontScreenOfAWindowIsDrawnAtTheClientAreaAndShownAtOnce) {
  Start(320, 240, 16);
  const int graph = WhitePicture(8, 8);
  SetDrawTarget(kFrontScreen);
  SetDrawClipRect(0, 0, 320, 240);
  Rect client;
  GetClientScreenRect(&client);
  ASSERT_GT(client.left + client.top, 0);
  EXPECT_EQ(Device().viewport().x, client.left);
  EXPECT_EQ(Device().viewport().y, client.top);
  EXPECT_EQ(Device().viewport().width, 320);
  EXPECT_EQ(Device().viewport().height, 240);
  const int frames = host().presentedFrames();
  EXPECT_EQ(DrawGraph(3, 4, graph, 0), 0);
  EXPECT_EQ(Pixel(GetPrimarySurface(), client.left + 3, client.top + 4), 0xFFFFu);
  EXPECT_EQ(Pixel(GetPrimarySurface(), client.left + 2, client.top + 4), 0u);
  EXPECT_EQ(host().presentedFrames(), frames + 1);
  EXPECT_EQ(Current().inScene, 0);
}

TEST_F(TargetsTest, AnEmptyDrawAreaWaitsAndTheNextOneIsApplied) {
  Start(320, 240, 16);
  SetDrawTarget(kBackScreen);
  const platform::Viewport3D before = Device().viewport();
  const Rect empty{0, 0, 0, 10}, area{1, 2, 5, 9};
  EXPECT_EQ(G_D3D_SetDrawClipRect(&empty), 0);
  EXPECT_EQ(Device().viewport().width, before.width);
  EXPECT_EQ(G_D3D_SetDrawClipRect(&area), 0);
  EXPECT_EQ(Device().viewport().x, 1);
  EXPECT_EQ(Device().viewport().y, 2);
  EXPECT_EQ(Device().viewport().width, 4);
  EXPECT_EQ(Device().viewport().height, 7);
}

TEST_F(TargetsTest, AGraphTargetIsOneTextureMadeToBeDrawnInto) {
  platform::Device3DProfile p = platform::defaultDevice3DProfile();
  for (platform::Device3DDescription& d : p.devices) d.maxTextureWidth = d.maxTextureHeight = 256;
  platform::setDevice3DProfile(p);
  Start(320, 240, 16);
  const int picture = WhitePicture(8, 8);
  const int plain = WhitePicture(16, 16);
  const int wide = DrawableGraph(300, 20);
  const int canvas = DrawableGraph(40, 30);
  ASSERT_EQ(GetGraphRecord(canvas)->subHandleCount, 1);
  ASSERT_GT(GetGraphRecord(wide)->subHandleCount, 1);

  SetDrawTarget(kBackScreen);
  for (int refused : {plain, wide}) {
    EXPECT_EQ(SetDrawTarget(refused), -1);
    EXPECT_EQ(GetDrawTarget(), kBackScreen);
  }
  EXPECT_EQ(G_D3D_SetDrawTarget(plain), -1);
  EXPECT_EQ(Device().renderTarget(), GetPrimarySurface());

  ASSERT_EQ(SetDrawTarget(canvas), 0);
  platform::Surface* texture = TileSurface(canvas, 0)->surface;
  EXPECT_EQ(Device().renderTarget(), texture);
  DrawGraph(5, 6, picture, 0);
  EndD3DScene();
  EXPECT_EQ(Pixel(texture, 5, 6), 0xFFFFu);
  EXPECT_EQ(Pixel(texture, 13, 6), 0u);
  ClearDrawTarget();
  EXPECT_EQ(Pixel(texture, 5, 6), 0u);
}

TEST_F(TargetsTest, ADirectDrawGraphInSystemMemoryIsLeftToTheSoftwareRenderer) {
  Start(320, 240, 16);
  SetSystemMemoryFlag(1);
  const int graph = CreateGraphHandle(20, 20, 0, 0);
  SetSystemMemoryFlag(0);
  const int picture = WhitePicture(8, 8);
  EXPECT_EQ(SetDrawTarget(graph), 0);
  EXPECT_EQ(Direct3D().softwareTarget, 1);
  EXPECT_EQ(DrawGraph(0, 0, picture, 0), 0);
  EXPECT_EQ(Current().batch.count, 0);
  SetDrawTarget(kBackScreen);
  EXPECT_EQ(Direct3D().softwareTarget, 0);
}

TEST_F(TargetsTest, FillsAndKeysOfATextureComeAfterTheQuadsQueuedBeforeThem) {
  Start(320, 240, 16);
  const int graph = WhitePicture(8, 8);
  SetDrawTarget(kBackScreen);
  platform::Surface* back = GetBackSurface();
  DrawGraph(0, 0, graph, 0);
  FillGraphSolid(graph, 255, 0, 0, 255);
  DrawGraph(10, 0, graph, 0);
  G_D3D_SetTransparentColor(GetGraphRecord(graph), 255, 0, 0);
  DrawGraph(20, 0, graph, 1);
  EndD3DScene();
  EXPECT_EQ(Pixel(back, 1, 1), 0xFFFFu);   // white, drawn before the fill
  EXPECT_EQ(Pixel(back, 11, 1), 0xF800u);  // red
  EXPECT_EQ(Pixel(back, 21, 1), 0u);       // red is now the key
}

TEST_F(TargetsTest, AGraphTargetIsSetAgainAfterADisplayLoss) {
  Start(320, 240, 16);
  const int canvas = DrawableGraph(32, 32);
  ASSERT_EQ(SetDrawTarget(canvas), 0);
  const int tile = GetGraphRecord(canvas)->subHandles[0];
  ChangeDesktopMode();
  ASSERT_EQ(MainWindow().closePosted, 0);
  ASSERT_NE(GetCurrentD3DDevice(), nullptr);
  EXPECT_EQ(GetGraphRecord(canvas)->subHandles[0], tile);
  platform::Surface* texture = TileSurface(canvas, 0)->surface;
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Device().renderTarget(), texture);
  EXPECT_EQ(GetDrawTarget(), canvas);
}

}  // namespace
