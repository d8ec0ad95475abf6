// Tile maps and the vertex-list slots: the map's pitch, empty cells and
// missing graphs; tile fills kept to their rectangle inside the draw area;
// the caller's vertices moved onto the window's front in copies of whole
// primitives; untextured lists leaving the blend state; and untransformed
// lists through the device's matrices.
#include <algorithm>
#include <string>
#include <vector>

#include "d3d_fixture.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/system/message_pump.h"
#include "../tile_fill_cases.h"

namespace {

class VertexListsTest : public Direct3DTest {
 protected:
  static int WhiteGraph(int w, int h) {
    GraphImage image = Picture(w, h, [](int, int) { return 0xFFFFFFu; });
    const int graph = GraphOf(image);
    FreeGraphImagePixels(&image);
    return graph;
  }
  // The top-left corner of every quad queued in the batch.
  static std::vector<std::pair<float, float>> QueuedCorners() {
    std::vector<std::pair<float, float>> out;
    const D3DDeviceRecord& r = Current();
    for (int i = 0; i < r.batch.count; i += 6) out.emplace_back(r.batch.vertices[i].x, r.batch.vertices[i].y);
    return out;
  }
  static int Lit(platform::Surface* s) {
    int n = 0;
    for (int y = 0; y < s->height(); ++y)
      for (int x = 0; x < s->width(); ++x) n += Pixel(s, x, y) != 0;
    return n;
  }
};

TEST_F(VertexListsTest, TileMapsReadRowsByPitchAndSkipEmptyCellsAndMissingGraphs) {
  Start(320, 240, 16);
  // Two names for one graph, so that every cell joins one batch.
  GraphRecord* one = GetGraphRecord(WhiteGraph(16, 16));
  GraphRecord* graphs[2] = {one, one};
  // Row 1 starts ten entries on; entries past the third of a row are never read.
  int map[13] = {0, -1, 1, 1, 1, 1, 1, 1, 1, 1, -5, 0, 0};
  EXPECT_EQ(G_D3D_DrawTileMap(40, 20, 3, 2, map, 10, 0, graphs, 0), 0);
  using Corners = std::vector<std::pair<float, float>>;
  EXPECT_EQ(QueuedCorners(), (Corners{{39.5f, 19.5f}, {71.5f, 19.5f}, {55.5f, 35.5f}, {71.5f, 35.5f}}));
  EndD3DScene();

  GraphRecord* withHole[2] = {graphs[0], nullptr};
  EXPECT_EQ(G_D3D_DrawTileMap(0, 0, 3, 1, map + 2, 10, 0, withHole, 0), 0);
  EXPECT_TRUE(QueuedCorners().empty());
  const int empty[4] = {-1, -1, -1, -1};
  EXPECT_EQ(G_D3D_DrawTileMap(0, 0, 2, 2, empty, 2, 0, graphs, 0), 0);
  EXPECT_TRUE(QueuedCorners().empty());
  EXPECT_EQ(G_D3D_DrawTileMap(0, 0, 2, 2, nullptr, 2, 0, graphs, 0), -1);
  EXPECT_EQ(G_D3D_DrawTileMap(0, 0, 2, 2, empty, 2, 0, nullptr, 0), -1);
  EndD3DScene();
}

TEST_F(VertexListsTest, TileFillsCentreAnOddGridOnTheRectangleAndRestoreTheDrawArea) {
  Start(320, 240, 16);
  GraphRecord* g = GetGraphRecord(WhiteGraph(32, 32));
  SetDrawClipRect(3, 4, 300, 200);
  // n = 5 (sqrt(8192) / 32 + 2 = 4.83, made odd), first corner (-48, -48):
  // of the cells from -48, -16, 16, 48 and 80 those from -16 to 48 meet
  // (3, 4)-(64, 64), 3 x 3 quads drawn when the draw area is given back.
  Follow();
  ASSERT_EQ(G_D3D_DrawTileGraph(64, 64, 0, 0, 0, 0, 1.0, 0.0, g, 0), 0);
  EXPECT_EQ(Draws(), 1);
  const std::vector<std::string> calls = Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "draw triangleList 0x144 54"), calls.end());
  EXPECT_FLOAT_EQ(Current().batch.vertices[0].x, -16.0f);
  EXPECT_FLOAT_EQ(Current().batch.vertices[0].y, -16.0f);
  const Rect area = GetDrawScreenState()->drawArea;
  EXPECT_EQ(area.left, 3);
  EXPECT_EQ(area.bottom, 200);
  EndD3DScene();

  // An offset of a whole cell and 5 draws what 5 draws; -5 moves the other way.
  auto first = [&](int offset) {
    EndD3DScene();
    G_D3D_DrawTileGraph(0, 0, 64, 64, offset, 0, 1.0, 0.0, g, 0);
    return Current().batch.vertices[0].x;
  };
  EXPECT_FLOAT_EQ(first(32 + 5), first(5));
  EXPECT_FLOAT_EQ(first(5), -16.0f - 5.0f);
  EXPECT_FLOAT_EQ(first(-5), -16.0f + 5.0f);
  EndD3DScene();

  // A scale whose cells are far below a pixel is refused.
  Follow();
  for (double scale : {0.0, -1.0, 0.001}) {
    EXPECT_EQ(G_D3D_DrawTileGraph(0, 0, 64, 64, 0, 0, scale, 0.0, g, 0), -1) << scale;
  }
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(GetDrawScreenState()->drawArea.right, 300);
}

TEST_F(VertexListsTest, TileFillsKeepToTheirRectangleInsideTheDrawArea) {
  Start(64, 48, 16);
  GraphRecord* g = GetGraphRecord(WhiteGraph(8, 8));
  platform::Surface* back = GetBackSurface();
  for (double scale : tilefill::kScales) {
    for (const tilefill::Case& c : tilefill::kCases) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale);
      back->fill(nullptr, 0);
      SetDrawClipRect(tilefill::kArea.left, tilefill::kArea.top, tilefill::kArea.right, tilefill::kArea.bottom);
      EXPECT_EQ(G_D3D_DrawTileGraph(c.fill.left, c.fill.top, c.fill.right, c.fill.bottom, 3, 5, scale, c.angle, g, 0),
                0);
      EndD3DScene();
      tilefill::ExpectLitAsTheCaseSays(c, [&](int x, int y) { return Pixel(back, x, y); });
      EXPECT_EQ(GetDrawScreenState()->drawArea, tilefill::kArea);
    }
  }
}

TEST_F(VertexListsTest, OnTheWindowFrontTheListIsMovedInCopiesAndTheCallersArrayStays) {
  Start(320, 240, 16);
  SetDrawTarget(kFrontScreen);
  SetDrawClipRect(0, 0, 320, 240);
  Rect client;
  GetClientScreenRect(&client);
  ASSERT_GT(client.left + client.top, 0);
  const uint32_t white = 0xFFFFFFFF;
  std::vector<TexVertex> triangle = {{2, 2, 0, 1, white, 0, 0}, {12, 2, 0, 1, white, 0, 0}, {2, 12, 0, 1, white, 0, 0}};
  const std::vector<TexVertex> before = triangle;
  EXPECT_EQ(G_D3D_DrawPrimitive(triangle.data(), 3, 4, nullptr, 0), 0);
  EXPECT_EQ(G_D3D_DrawPrimitive(triangle.data(), 3, 4, nullptr, 0), 0);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&triangle[i], &before[i], sizeof(TexVertex)), 0);
  EXPECT_EQ(Pixel(GetPrimarySurface(), client.left + 3, client.top + 3), 0xFFFFu);
  EXPECT_EQ(Pixel(GetPrimarySurface(), 3, 3), 0u);

  // Long lists: copies of whole triangles, strips joined with their turn kept.
  std::vector<TexVertex> many(2500, TexVertex{-50, -50, 0, 1, white, 0, 0});
  struct Case {
    int type, count;
    std::vector<std::string> draws;
  } cases[] = {
      {4, 2500, {"draw triangleList 0x144 999", "draw triangleList 0x144 999", "draw triangleList 0x144 502"}},
      {5, 2000, {"draw triangleStrip 0x144 1000", "draw triangleStrip 0x144 1000", "draw triangleStrip 0x144 4"}},
      {6, 1001, {"draw triangleFan 0x144 1000", "draw triangleFan 0x144 3"}},
      {1, 1001, {"draw pointList 0x144 1000", "draw pointList 0x144 1"}},
  };
  for (const Case& k : cases) {
    Follow();
    const int trianglesBefore = platform::device3DCounters(Device()).triangles;
    EXPECT_EQ(G_D3D_DrawPrimitive(many.data(), k.count, k.type, nullptr, 0), 0);
    std::vector<std::string> draws;
    for (const std::string& c : Calls())
      if (c.rfind("draw ", 0) == 0) draws.push_back(c);
    EXPECT_EQ(draws, k.draws) << k.type;
    if (k.type != 1) {
      EXPECT_EQ(platform::device3DCounters(Device()).triangles - trianglesBefore,
                k.type == 4 ? k.count / 3 : k.count - 2);
    }
  }
  EXPECT_FLOAT_EQ(many[0].x, -50.0f);

  // Indexed lists are moved too, from one copy of the array.
  const uint16_t indices[] = {2, 1, 0};
  EXPECT_EQ(G_D3D_DrawIndexedPrimitive(triangle.data(), 3, 4, indices, 3, nullptr, 0), 0);
  EXPECT_FLOAT_EQ(triangle[0].x, 2.0f);
}

TEST_F(VertexListsTest, AnUntexturedListKeepsTheBlendStateAndBadListsAreRefusedByTheDevice) {
  Start(320, 240, 16);
  SetBlendMode(BlendAlpha, 128);
  const int graph = WhiteGraph(8, 8);
  DrawGraph(0, 0, graph, 0);
  Follow();
  const uint32_t white = 0xFFFFFFFF;
  const TexVertex v[3] = {{20, 20, 0, 1, white, 0, 0}, {30, 20, 0, 1, white, 0, 0}, {20, 30, 0, 1, white, 0, 0}};
  EXPECT_EQ(G_D3D_DrawPrimitive(v, 3, 4, nullptr, 0), 0);
  for (const std::string& c : Calls()) EXPECT_EQ(c.rfind("renderState", 0), std::string::npos) << c;
  // The quad queued before the list is drawn before it.
  std::vector<std::string> draws;
  for (const std::string& c : Calls())
    if (c.rfind("draw ", 0) == 0) draws.push_back(c);
  EXPECT_EQ(draws, (std::vector<std::string>{"draw triangleList 0x144 6", "draw triangleList 0x144 3"}));

  Follow();
  const uint16_t beyond[] = {0, 1, 3};
  EXPECT_EQ(G_D3D_DrawIndexedPrimitive(v, 3, 4, beyond, 3, nullptr, 0), 0);
  EXPECT_EQ(G_D3D_DrawPrimitive(v, 3, 9, nullptr, 0), 0);
  EXPECT_EQ(Draws(), 0);
  EndD3DScene();
}

TEST_F(VertexListsTest, UntransformedListsGoThroughTheDevicesMatrices) {
  Start(320, 240, 32);
  SetBlendMode(BlendNone, 255);
  const uint32_t red = 0xFFFF0000;
  // With identity matrices clip space is the draw area: (-1, 1) top left.
  const SceneVertex v[4] = {{-1, 1, 0.5f, 0, 0, -1, red, 0, 0},
                            {0, 1, 0.5f, 0, 0, -1, red, 0, 0},
                            {-1, 0, 0.5f, 0, 0, -1, red, 0, 0},
                            {0, 0, 0.5f, 0, 0, -1, red, 0, 0}};
  EXPECT_EQ(G_D3D_DrawScenePrimitive(v, 4, 5, nullptr, 0), 0);
  const uint16_t indices[] = {0, 1, 2};
  EXPECT_EQ(G_D3D_DrawSceneIndexedPrimitive(v, 4, 4, indices, 3, nullptr, 0), 0);
  EndD3DScene();
  platform::Surface* back = GetBackSurface();
  EXPECT_EQ(Pixel(back, 10, 10) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel(back, 159, 119) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel(back, 161, 10) & 0xFFFFFF, 0u);
  EXPECT_EQ(Pixel(back, 10, 121) & 0xFFFFFF, 0u);
}

}  // namespace
