// Graphs drawn through the vertex batch: the batch's size and when it is
// drawn, pictures cut at every edge of the draw area showing exactly what
// the DirectDraw renderer shows, the texture coordinates moved by a cut,
// the blend strength in the vertex colour, a bad tile, the filled box, and
// subtraction through the front end's three passes.
#include <random>
#include <utility>

#include "d3d_fixture.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/screen_color.h"

namespace {

class DrawingTest : public Direct3DTest {
 protected:
  static const TexVertex* Queued() { return Current().batch.vertices; }
};

TEST_F(DrawingTest, TheBatchHolds500QuadsAndDrawsThemBeforeThe501st) {
  Start(320, 240, 16);
  const int device = Direct3D().currentDevice;
  BeginD3DDeviceScene(device);
  Follow();
  auto quad = [&] {
    TexVertex* v = ReserveD3DQuad(device);
    for (int i = 0; i < 4; ++i) v[i] = TexVertex{float(i % 2), float(i / 2), 0, 1, 0xFFFFFFFF, 0, 0};
    CommitD3DQuad(device);
  };
  for (int i = 0; i < 500; ++i) quad();
  EXPECT_EQ(Draws(), 0);
  EXPECT_EQ(Current().batch.count, 3000);
  quad();
  EXPECT_EQ(Calls(), std::vector<std::string>{"draw triangleList 0x144 3000"});
  EXPECT_EQ(Current().batch.count, 6);
  EndD3DScene();
}

TEST_F(DrawingTest, RepeatedDrawsOfOneGraphShareOneDrawOfTheBatch) {
  Start(320, 240, 16);
  GraphImage image = Picture(32, 16, [](int x, int y) { return static_cast<uint32_t>(x * 6 << 16 | y * 12); });
  const int graph = GraphOf(image);
  FreeGraphImagePixels(&image);
  DrawGraph(0, 0, graph, 0);
  Follow();
  DrawGraph(10, 0, graph, 0);
  DrawGraph(20, 0, graph, 0);
  EXPECT_EQ(Draws(), 0);
  PresentScreen();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"draw triangleList 0x144 18", "endScene"}));
}

// The same picture drawn by both renderers at the same places shows the
// same pixels, opaque and keyed, cut at each edge of the draw area.
TEST_F(DrawingTest, PicturesShowAsTheDirectDrawRendererShowsThem) {
  for (int bits : {16, 32}) {
    Start(320, 240, bits);
    std::mt19937 rng(5);
    // Colours of every channel value, black (the colour key) now and then.
    GraphImage image = Picture(300, 70, [&](int, int) { return rng() % 5 == 0 ? 0u : static_cast<uint32_t>(rng()); });
    const int d3dGraph = GraphOf(image);
    const int ddGraph = CreateGraphHandle(300, 70, 0, 0);
    TransferImageToGraph(nullptr, nullptr, nullptr, "", 0, &image, nullptr, 0, 0, ddGraph, 0);
    FreeGraphImagePixels(&image);
    ASSERT_EQ(GetGraphRecord(d3dGraph)->settings.backEnd, 1);
    ASSERT_EQ(GetGraphRecord(ddGraph)->settings.backEnd, 0);
    struct Case {
      int x, y;
      Rect area;
    } cases[] = {
        {5, 7, {0, 0, 320, 240}},     {-37, 3, {0, 0, 320, 240}},  {10, -9, {0, 0, 320, 240}},
        {100, 200, {0, 0, 320, 240}}, {60, 20, {70, 30, 200, 60}}, {-400, 0, {0, 0, 320, 240}},
        {0, 0, {10, 10, 11, 11}},
    };
    platform::Surface* back = GetBackSurface();
    for (const Case& c : cases) {
      for (int trans : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << bits << " bits at " << c.x << "," << c.y << " trans " << trans);
        std::vector<uint32_t> shown[2];
        for (int pass = 0; pass < 2; ++pass) {
          SetDrawClipRect(c.area.left, c.area.top, c.area.right, c.area.bottom);
          // A grey ground shows the keyed pixels.
          back->fill(nullptr, static_cast<uint32_t>(MakeScreenColor(90, 90, 90)));
          DrawGraph(c.x, c.y, pass == 0 ? d3dGraph : ddGraph, trans);
          EndD3DScene();
          // The colours: the top byte of a 32-bit screen shows nothing.
          const uint32_t colours = bits == 32 ? 0xFFFFFFu : 0xFFFFu;
          for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) shown[pass].push_back(Pixel(back, x, y) & colours);
        }
        int differ = 0;
        for (size_t i = 0; i < shown[0].size(); ++i) differ += shown[0][i] != shown[1][i];
        EXPECT_EQ(differ, 0);
      }
    }
    EngineShutdown();
  }
}

TEST_F(DrawingTest, ACutMovesTheTextureCoordinatesAndAWhollyOutsideGraphQueuesNothing) {
  Start(320, 240, 16);
  GraphImage image = Picture(32, 20, [](int, int) { return 0xFFFFFFu; });
  const int graph = GraphOf(image);
  FreeGraphImagePixels(&image);
  SetDrawClipRect(0, 10, 320, 240);
  DrawGraph(5, 0, graph, 0);
  const TexVertex* v = Queued();
  EXPECT_FLOAT_EQ(v[0].y, 10.0f);
  EXPECT_FLOAT_EQ(v[0].v, 10.5f / 32.0f);
  EXPECT_FLOAT_EQ(v[1].v, 10.5f / 32.0f);
  EXPECT_FLOAT_EQ(v[2].v, 20.0f / 32.0f);
  EXPECT_FLOAT_EQ(v[0].x, 4.5f);
  EndD3DScene();

  SetDrawTarget(kFrontScreen);
  SetDrawClipRect(0, 0, 320, 240);
  Follow();
  EXPECT_EQ(DrawGraph(-100, 0, graph, 0), 0);
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().front(), "beginScene");
  EXPECT_EQ(Calls().back(), "endScene");
  EXPECT_EQ(Draws(), 0);
}

TEST_F(DrawingTest, TheVertexColourCarriesTheBlendStrengthAndABadTileStopsTheDraw) {
  Start(320, 240, 16);
  GraphImage image = Picture(300, 20, [](int, int) { return 0x808080u; });
  const int graph = GraphOf(image);
  FreeGraphImagePixels(&image);
  DrawGraph(0, 0, graph, 0);  // each tile has a texture of its own: the last is queued
  EXPECT_EQ(Queued()[0].diffuse, 0xFFFFFFFFu);
  EndD3DScene();
  SetBlendMode(BlendAlpha, 128);
  DrawGraph(0, 0, graph, 0);
  EXPECT_EQ(Queued()[0].diffuse, 0x80FFFFFFu);
  EXPECT_EQ(Queued()[5].diffuse, 0x80FFFFFFu);
  EndD3DScene();
  SetBlendMode(BlendNone, 0);

  GraphRecord* g = GetGraphRecord(graph);
  ASSERT_EQ(g->subHandleCount, 3);
  const int saved = g->subHandles[1];
  g->subHandles[1] = saved ^ 0x10000;  // another check value
  EXPECT_EQ(DrawGraph(0, 0, graph, 0), -1);
  EXPECT_EQ(Current().batch.count, 6);
  g->subHandles[1] = saved;
  EndD3DScene();
}

TEST_F(DrawingTest, AlphaBlendedPicturesFollowTheDeviceRule) {
  Start(320, 240, 32);
  GraphImage image =
      Picture(16, 16, [](int x, int y) { return static_cast<uint32_t>(x * 16 << 16 | y * 16 << 8 | 0x33); });
  const int graph = GraphOf(image);
  FreeGraphImagePixels(&image);
  platform::Surface* back = GetBackSurface();
  back->fill(nullptr, 0x00C08040);
  SetBlendMode(BlendAlpha, 128);
  DrawGraph(0, 0, graph, 0);
  EndD3DScene();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint32_t s[3] = {uint32_t(x * 16), uint32_t(y * 16), 0x33}, d[3] = {0xC0, 0x80, 0x40};
      uint32_t want = 0;
      for (int c = 0; c < 3; ++c) want = want << 8 | (s[c] * 128 + d[c] * 127 + 127) / 255;
      ASSERT_EQ(Pixel(back, x, y), want) << x << "," << y;
    }
  }
}

TEST_F(DrawingTest, FilledBoxesJoinTheBatchAndSubtractionRunsThroughThreePasses) {
  Start(320, 240, 32);
  const int white = MakeScreenColor(255, 255, 255);
  EXPECT_EQ(G_D3D_DrawFillBox(10, 10, 0, 0, white), 0);
  const TexVertex* v = Queued();
  EXPECT_EQ(Current().batch.count, 6);
  EXPECT_FLOAT_EQ(v[0].x, 0.0f);
  EXPECT_FLOAT_EQ(v[3].x, 10.0f);
  EXPECT_FLOAT_EQ(v[3].y, 10.0f);
  EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(G_D3D_DrawFillBox(5, 5, 5, 50, white), 0);
  EXPECT_EQ(G_D3D_DrawFillBox(400, 0, 500, 10, white), 0);
  EXPECT_EQ(Current().batch.count, 6);
  EndD3DScene();

  // Target - source x p / 255: the grey picture taken from a lighter ground
  // as the inverse of the inverted ground (0x3F) plus the picture at alpha
  // p, each channel 255 - min(255, (s x p + 0x3F x 255 + 127) / 255).
  GraphImage image = Picture(8, 8, [](int, int) { return 0x403020u; });
  const int graph = GraphOf(image);
  FreeGraphImagePixels(&image);
  platform::Surface* back = GetBackSurface();
  for (auto [p, want] : {std::pair{255, 0x8090A0u}, {128, 0xA0A8B0u}, {0, 0xC0C0C0u}}) {
    back->fill(nullptr, 0x00C0C0C0);
    SetBlendMode(BlendSub, p);
    DrawGraph(2, 2, graph, 0);
    SetBlendMode(BlendNone, 0);
    EndD3DScene();
    EXPECT_EQ(Pixel(back, 5, 5), want) << p;
    EXPECT_EQ(Pixel(back, 1, 1), 0xC0C0C0u) << p;
  }

  // A DirectDraw graph in system memory as the target hands boxes over.
  DrawOpTable table = DrawOps(kDrawOpHalfDirectDraw);
  const DrawOpTable saved = table;
  table.DrawFillBox = [](int, int, int, int, int) { return 77; };
  InstallDrawOpTable(kDrawOpHalfDirectDraw, table);
  Direct3D().softwareTarget = 1;
  EXPECT_EQ(G_D3D_DrawFillBox(0, 0, 5, 5, white), 77);
  EXPECT_EQ(G_D3D_DrawGraph(0, 0, GetGraphRecord(graph), 0), 0);
  Direct3D().softwareTarget = 0;
  InstallDrawOpTable(kDrawOpHalfDirectDraw, saved);
}

}  // namespace
