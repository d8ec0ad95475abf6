// Graphs stretched, mirrored, turned and mapped onto free corners: the
// corner values of the rules, the mirrored winding, the refusals, the
// choice between stretch, one quad and the mesh, and the pixels of a
// turned, a stretched and a mirrored picture.
#include <cmath>
#include <vector>

#include "d3d_fixture.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graphics_manager.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class TransformedTest : public Direct3DTest {
 protected:
  static int GraphOfSize(int w, int h) {
    GraphImage image = Picture(w, h, [](int, int) { return kWhite; });
    const int graph = GraphOf(image);
    FreeGraphImagePixels(&image);
    return graph;
  }
  // Red top left, green top right, blue bottom left, white bottom right.
  static uint32_t Quadrant(int x, int y, int size) {
    const bool right = x >= size / 2, bottom = y >= size / 2;
    return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
  }
  static int FourColours(int size) {
    GraphImage image = Picture(size, size, [&](int x, int y) { return Quadrant(x, y, size); });
    const int graph = GraphOf(image);
    FreeGraphImagePixels(&image);
    return graph;
  }
  static const TexVertex* Queued() { return Current().batch.vertices; }
  static uint32_t Back(int x, int y) { return Pixel(GetBackSurface(), x, y) & 0xFFFFFF; }
};

TEST_F(TransformedTest, CornersFollowTheRulesOfStretchAndTurn) {
  Start(320, 240, 32);
  // One texture tile, so that the batch holds the whole graph.
  GraphRecord* wide = GetGraphRecord(GraphOfSize(128, 64));
  const float tw = static_cast<float>(GetSurfaceRecord(GetTexData(wide->subHandles[0])->surface)->width);
  struct Case {
    std::function<int()> draw;
    float left, right, top, bottom;  // x of TL and TR, y of TL and BL
    float uShift;                    // of TL
  } cases[] = {
      {[&] { return G_D3D_DrawExtendGraph(0, 0, 256, 128, wide, 0); }, -0.5f, 255.5f, -0.5f, 127.5f, 0.0f},
      {[&] {
         SetDrawClipRect(50, 0, 300, 200);
         return G_D3D_DrawExtendGraph(0, 0, 256, 128, wide, 0);
       },
       49.5f, 255.5f, -0.5f, 127.5f, 50.0f / (tw * 2.0f)},
      {[&] { return G_D3D_DrawRotaGraph(100, 100, 1.0, 0.0, GetGraphRecord(GraphOfSize(64, 32)), 0, 0); }, 67.5f,
       131.5f, 83.5f, 115.5f, 0.0f},
      {[&] { return G_D3D_DrawRotaGraph(100, 100, 1.0, 0.0, GetGraphRecord(GraphOfSize(63, 31)), 0, 0); }, 68.5f,
       131.5f, 84.5f, 115.5f, 0.0f},
  };
  for (const Case& k : cases) {
    SetDrawClipRect(0, 0, 320, 240);
    EndD3DScene();
    ASSERT_EQ(k.draw(), 0);
    const TexVertex* v = Queued();
    ASSERT_EQ(Current().batch.count, 6) << &k - cases;
    EXPECT_FLOAT_EQ(v[0].x, k.left) << &k - cases;
    EXPECT_FLOAT_EQ(v[1].x, k.right) << &k - cases;
    EXPECT_FLOAT_EQ(v[0].y, k.top) << &k - cases;
    EXPECT_FLOAT_EQ(v[2].y, k.bottom) << &k - cases;
    EXPECT_FLOAT_EQ(v[0].u, k.uShift) << &k - cases;
  }
  EndD3DScene();
}

TEST_F(TransformedTest, MirroringInOneAxisTurnsTheQuadAndBadArgumentsAreRefused) {
  Start(320, 240, 32);
  GraphRecord* g = GetGraphRecord(GraphOfSize(100, 50));
  struct Case {
    int x1, y1, x2, y2;
    bool turned;
  } cases[] = {{0, 0, 50, 25, false}, {100, 0, 0, 50, true}, {0, 50, 100, 0, true}, {100, 50, 0, 0, false}};
  for (const Case& k : cases) {
    EndD3DScene();
    ASSERT_EQ(G_D3D_DrawExtendGraph(k.x1, k.y1, k.x2, k.y2, g, 0), 0);
    // The second corner is TR, or BL when the quad was turned.
    const TexVertex* v = Queued();
    EXPECT_EQ(v[1].y != v[0].y, k.turned) << &k - cases;
  }
  EndD3DScene();
  EXPECT_EQ(G_D3D_DrawExtendGraph(5, 0, 5, 50, g, 0), -1);
  EXPECT_EQ(G_D3D_DrawRotaGraph(50, 50, 0.0, 0.0, g, 0, 0), -1);
  EXPECT_EQ(G_D3D_DrawRotaGraph(-500, 50, 1.5, 0.3, g, 0, 0), 0);
  EXPECT_EQ(Current().batch.count, 0);
}

TEST_F(TransformedTest, RectanglesGoToTheStretchParallelogramsToOneQuadAndTrapezoidsToTheMesh) {
  Start(320, 240, 32);
  GraphRecord* g = GetGraphRecord(GraphOfSize(64, 64));
  ASSERT_EQ(G_D3D_DrawModiGraph(0, 0, 10, 0, 0, 10, 10, 10, g, 0), 0);
  const std::vector<TexVertex> modi(Queued(), Queued() + 4);
  EndD3DScene();
  ASSERT_EQ(G_D3D_DrawExtendGraph(0, 0, 10, 10, g, 0), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(&modi[i], &Queued()[i], sizeof(TexVertex)), 0) << i;
  EndD3DScene();

  // Top 100 long, bottom 100.6: one quad at the exact corners.
  ASSERT_EQ(G_D3D_DrawModiGraphFloat(10, 10, 110, 10, 20, 60, 120.6f, 60, g, 0), 0);
  EXPECT_EQ(Current().batch.count, 6);
  EXPECT_FLOAT_EQ(Queued()[3].x, 120.6f);
  EndD3DScene();

  Follow();
  ASSERT_EQ(G_D3D_DrawModiGraph(10, 10, 110, 10, 0, 60, 130, 60, g, 0), 0);
  EXPECT_EQ(Current().batch.count, 0);
  int meshes = 0;
  for (const std::string& c : Calls()) meshes += c == "drawIndexed triangleStrip 0x144 124";
  EXPECT_EQ(meshes, 1);
  EndD3DScene();
}

TEST_F(TransformedTest, TurnedStretchedAndMirroredPicturesLandExactly) {
  Start(320, 240, 32);
  SetDrawTarget(kBackScreen);
  const int graph = FourColours(8);
  GraphRecord* g = GetGraphRecord(graph);
  // With back faces culled, a quad that winds the wrong way vanishes.
  SetBackfaceCulling(1);
  ASSERT_EQ(Device().renderState(platform::RenderState3D::CullMode), 1u);

  // A quarter turn clockwise: texel (tx, ty) lands on (x + 3 - ty, y - 4 + tx).
  ASSERT_EQ(G_D3D_DrawRotaGraph(50, 50, 1.0, 1.5707963267948966, g, 0, 0), 0);
  // Twice the size: pixel (x, y) shows texel (x / 2, y / 2).
  ASSERT_EQ(G_D3D_DrawExtendGraph(100, 20, 116, 36, g, 0), 0);
  // A mirrored trapezoid (TL right of TR) is drawn, its colours swapped left to right.
  ASSERT_EQ(G_D3D_DrawModiGraph(200, 100, 160, 100, 210, 140, 150, 140, g, 0), 0);
  // Any non-zero turn mirrors.
  ASSERT_EQ(G_D3D_DrawRotaGraph(250, 50, 1.0, 0.0, g, 0, 2), 0);
  EndD3DScene();
  for (int ty = 0; ty < 8; ++ty) {
    for (int tx = 0; tx < 8; ++tx) {
      EXPECT_EQ(Back(50 + 3 - ty, 50 - 4 + tx), Quadrant(tx, ty, 8)) << tx << "," << ty;
      EXPECT_EQ(Back(250 - 4 + (7 - tx), 50 - 4 + ty), Quadrant(tx, ty, 8)) << tx << "," << ty;
    }
  }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Back(100 + x, 20 + y), Quadrant(x / 2, y / 2, 8)) << x << "," << y;
  EXPECT_EQ(Back(165, 105), kGreen);
  EXPECT_EQ(Back(195, 105), kRed);
  EXPECT_EQ(Back(165, 135), kWhite);
  EXPECT_EQ(Back(195, 135), kBlue);
}

}  // namespace
