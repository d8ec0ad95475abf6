// The DirectDraw half's vertex list: points and lines in blocks, triangle
// lists, strips and fans filled in their first vertex's colour or textured,
// the window offset, and what draws nothing or is refused.
#include <vector>

#include "../ddraw/ddraw_fixture.h"
#include "engine/graphics/draw_records.h"
#include "engine/graphics/software_draw/ddraw_lists.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen_color.h"
#include "engine/system/message_pump.h"
#include "support/lit_pixels.h"

namespace {

using Pixels = testsupport::LitPixels;

constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00;

TexVertex At(float x, float y, uint32_t colour = kWhite, float u = 0.0f, float v = 0.0f) {
  return TexVertex{x, y, 0.0f, 1.0f, colour, u, v};
}

class VertexListTest : public DirectDrawTest {
 protected:
  void SetUp() override {
    DirectDrawTest::SetUp();
    Start(64, 48, 16, 1);
    SetDrawTarget(kBackScreen);
    GetBackSurface()->fill(nullptr, 0);
  }
  // The pixels lit on the back screen, then cleared.
  static Pixels Lit() { return testsupport::TakeLitPixels(GetBackSurface()); }
};

TEST_F(VertexListTest, PointsAndLinesGoThroughTheListsInBlocks) {
  // 1001 points and a strip of 1200 vertices cross the conversion blocks:
  // every point lands, and every line of the strip joins vertex i to i + 1.
  std::vector<TexVertex> v;
  for (int i = 0; i < 1200; ++i) v.push_back(At(static_cast<float>(i % 64) + 0.75f, static_cast<float>(i / 64)));
  auto firstOf = [](int n) {
    Pixels p;
    for (int i = 0; i < n; ++i) p.emplace(i % 64, i / 64);
    return p;
  };
  EXPECT_EQ(G_DDraw_DrawPrimitive(v.data(), 1001, 1, nullptr, 0), 0);
  EXPECT_EQ(Lit(), firstOf(1001));
  EXPECT_EQ(G_DDraw_DrawPrimitive(v.data(), 1200, 3, nullptr, 0), 0);
  EXPECT_EQ(Lit(), firstOf(1199));  // the last end point is left out

  // A line list of five vertices draws two lines, each in its first
  // vertex's colour; the fifth vertex is unused.
  const TexVertex lines[5] = {At(2, 2, kRed), At(12, 2, kGreen), At(2, 5, kGreen), At(2, 9, kRed), At(30, 30)};
  EXPECT_EQ(G_DDraw_DrawPrimitive(lines, 5, 2, nullptr, 0), 0);
  EXPECT_EQ(Pixel(GetBackSurface(), 11, 2), static_cast<uint32_t>(MakeScreenColor(255, 0, 0)));
  EXPECT_EQ(Pixel(GetBackSurface(), 2, 8), static_cast<uint32_t>(MakeScreenColor(0, 255, 0)));
  EXPECT_EQ(Lit().size(), 14u);
  // One vertex makes no line of a strip.
  EXPECT_EQ(G_DDraw_DrawPrimitive(lines, 1, 3, nullptr, 0), 0);
  EXPECT_TRUE(Lit().empty());
}

TEST_F(VertexListTest, TrianglesAreFilledInTheirFirstVertexColour) {
  const int red = MakeScreenColor(255, 0, 0), green = MakeScreenColor(0, 255, 0);
  // A fan of five vertices: three triangles around the centre, the left
  // quarter of the square left open.
  const TexVertex fan[5] = {At(20, 20, kRed), At(10, 10, kGreen), At(30, 10, kGreen), At(30, 30, kGreen),
                            At(10, 30, kGreen)};
  EXPECT_EQ(G_DDraw_DrawPrimitive(fan, 5, 6, nullptr, 0), 0);
  platform::Surface* back = GetBackSurface();
  EXPECT_EQ(Pixel(back, 20, 13), static_cast<uint32_t>(red));  // top
  EXPECT_EQ(Pixel(back, 27, 20), static_cast<uint32_t>(red));  // right
  EXPECT_EQ(Pixel(back, 20, 27), static_cast<uint32_t>(red));  // bottom
  EXPECT_EQ(Pixel(back, 13, 20), 0u);                          // left: no fourth triangle
  Lit();

  // A strip: the second triangle takes its own first vertex's colour.
  const TexVertex strip[4] = {At(10, 10, kRed), At(30, 10, kGreen), At(10, 30, kRed), At(30, 30, kRed)};
  EXPECT_EQ(G_DDraw_DrawPrimitive(strip, 4, 5, nullptr, 0), 0);
  EXPECT_EQ(Pixel(back, 12, 12), static_cast<uint32_t>(red));
  EXPECT_EQ(Pixel(back, 28, 28), static_cast<uint32_t>(green));
  Lit();

  // A list uses whole triples only.
  EXPECT_EQ(G_DDraw_DrawPrimitive(strip, 4, 4, nullptr, 0), 0);
  EXPECT_EQ(Pixel(back, 12, 12), static_cast<uint32_t>(red));
  EXPECT_EQ(Pixel(back, 28, 28), 0u);
  Lit();
}

TEST_F(VertexListTest, TexturedTrianglesShowTheGraphAndLandAtTheWindowOffset) {
  const int graph = CreateGraphHandle(8, 8, 0, 0);
  ASSERT_EQ(FillGraphSolid(graph, 0, 0, 255, 255), 0);
  const uint32_t blue = static_cast<uint32_t>(MakeScreenColor(0, 0, 255));
  const TexVertex quad[6] = {At(4, 4, kRed, 0, 0),  At(20, 4, kRed, 1, 0),  At(4, 20, kRed, 0, 1),
                             At(20, 4, kRed, 1, 0), At(20, 20, kRed, 1, 1), At(4, 20, kRed, 0, 1)};
  EXPECT_EQ(G_DDraw_DrawPrimitive(quad, 6, 4, GetGraphRecord(graph), 0), 0);
  EXPECT_EQ(Pixel(GetBackSurface(), 5, 5), blue);
  EXPECT_EQ(Pixel(GetBackSurface(), 18, 18), blue);
  EXPECT_EQ(Lit().size(), 16u * 16u);

  // On the window front the draw-area origin is the client area's corner.
  SetDrawTarget(kFrontScreen);
  SetDrawClipRect(0, 0, 64, 48);
  Rect client;
  GetClientScreenRect(&client);
  const TexVertex corner[3] = {At(0, 0), At(6, 0), At(0, 6)};
  EXPECT_EQ(G_DDraw_DrawPrimitive(corner, 3, 4, nullptr, 0), 0);
  EXPECT_EQ(Pixel(GetPrimarySurface(), client.left, client.top), 0xFFFFu);
  EXPECT_EQ(G_DDraw_DrawPrimitive(corner, 1, 1, nullptr, 0), 0);
}

TEST_F(VertexListTest, EmptyListsDrawNothingAndBadGraphsAreRefused) {
  const TexVertex v[3] = {At(1, 1), At(9, 1), At(1, 9)};
  const int graph = CreateGraphHandle(8, 8, 0, 0);
  ASSERT_EQ(FillGraphSolid(graph, 255, 255, 255, 255), 0);
  GraphRecord* record = GetGraphRecord(graph);
  struct Case {
    const TexVertex* vertices;
    int count, type;
    GraphRecord* graph;
    int expected;
  } cases[] = {
      {v, 0, 4, nullptr, 0}, {v, -3, 1, nullptr, 0}, {nullptr, 3, 4, nullptr, 0},
      {v, 3, 7, nullptr, 0}, {v, 3, 0, nullptr, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(G_DDraw_DrawPrimitive(k.vertices, k.count, k.type, k.graph, 0), k.expected) << &k - cases;
    EXPECT_TRUE(Lit().empty()) << &k - cases;
  }
  // A graph whose piece is gone.
  const int piece = record->subHandles[0];
  record->subHandles[0] = -1;
  EXPECT_EQ(G_DDraw_DrawPrimitive(v, 3, 4, record, 0), -1);
  record->subHandles[0] = piece;
  EXPECT_EQ(G_DDraw_DrawPrimitive(v, 3, 4, record, 0), 0);
  EXPECT_FALSE(Lit().empty());
}

}  // namespace
