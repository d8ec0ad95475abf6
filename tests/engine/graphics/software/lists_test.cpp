// The DirectDraw half's list slots: tile maps read by pitch with empty cells
// and missing graphs, tile fills kept to their rectangle inside the draw
// area by the clip their cells take (or, turned or far too large for int
// corners, drawn pixel by pixel inside it), and points written as they
// stand inside the draw area, on the window front at the client area.
#include <climits>
#include <vector>

#include "../ddraw/ddraw_fixture.h"
#include "engine/graphics/software_draw/ddraw_lists.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/system/message_pump.h"
#include "platform/geometry.h"
#include "../tile_fill_cases.h"

namespace {

class ListsTest : public DirectDrawTest {};

TEST_F(ListsTest, TileMapsDrawEachCellAndPointsStayInsideTheDrawArea) {
  Start(64, 48, 16, 1);
  SetDrawTarget(kBackScreen);
  const int graph = CreateGraphHandle(4, 4, 0, 0);
  ASSERT_EQ(FillGraphSolid(graph, 255, 255, 255, 255), 0);
  GraphRecord* graphs[2] = {GetGraphRecord(graph), nullptr};
  platform::Surface* back = GetBackSurface();
  back->fill(nullptr, 0);
  // Row 1 starts three entries on; a negative entry and a missing graph
  // leave their cell empty and the next cell still moves on.
  const int map[6] = {0, -1, 0, -7, 1, 0};
  EXPECT_EQ(G_DDraw_DrawTileMap(8, 4, 3, 2, map, 3, 0, graphs, 0), 0);
  const bool drawn[2][3] = {{true, false, true}, {false, false, true}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Pixel(back, 8 + 4 * c + 1, 4 + 4 * r + 1) != 0, drawn[r][c]) << r << c;
  EXPECT_EQ(G_DDraw_DrawTileMap(0, 0, 1, 1, nullptr, 1, 0, graphs, 0), -1);

  back->fill(nullptr, 0);
  SetDrawClipRect(2, 2, 20, 10);
  const PointRecord points[] = {
      {2, 2, 0x1234, 255}, {19, 9, 0x4321, 255}, {20, 5, 0xFFFF, 255}, {5, 10, 0xFFFF, 255}, {1, 5, 0xFFFF, 255}};
  EXPECT_EQ(G_DDraw_DrawPixel(points, 5), 0);
  EXPECT_EQ(Pixel(back, 2, 2), 0x1234u);
  EXPECT_EQ(Pixel(back, 19, 9), 0x4321u);
  int lit = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) lit += Pixel(back, x, y) != 0;
  EXPECT_EQ(lit, 2);

  SetDrawTarget(kFrontScreen);
  SetDrawClipRect(0, 0, 64, 48);
  Rect client;
  GetClientScreenRect(&client);
  const PointRecord origin{0, 0, 0x0F0F, 255};
  EXPECT_EQ(G_DDraw_DrawPixel(&origin, 1), 0);
  EXPECT_EQ(Pixel(GetPrimarySurface(), client.left, client.top), 0x0F0Fu);
}

int g_stretches = 0;
int g_firstX = 0, g_firstY = 0;

// The cells handed on are those of the odd grid that meet the draw area.
TEST_F(ListsTest, TileFillsDrawAnOddGridThroughTheStretchSlotAndRefuseTinyScales) {
  Start(64, 48, 16, 1);
  const int graph = CreateGraphHandle(32, 32, 0, 0);
  DrawOpTable table = DrawOps(kDrawOpHalfDirectDraw);
  const DrawOpTable saved = table;
  table.DrawExtendGraph = [](int x1, int y1, int, int, GraphRecord*, int, const Rect*) {
    if (g_stretches++ == 0) {
      g_firstX = x1;
      g_firstY = y1;
    }
    return 0;
  };
  InstallDrawOpTable(kDrawOpHalfDirectDraw, table);
  SetDrawClipRect(1, 2, 60, 40);
  // sqrt(2) x 100 / 32 + 2 = 6.4: 6 made odd, 7 x 7 cells from -62 = 50 -
  // 3.5 x 32; of them columns 1 to 3 and rows 2 and 3 meet (1, 2)-(60, 40).
  EXPECT_EQ(G_DDraw_DrawTileGraph(0, 0, 100, 100, 0, 0, 1.0, 0.0, GetGraphRecord(graph), 0), 0);
  EXPECT_EQ(g_stretches, 6);
  EXPECT_EQ(g_firstX, 50 - 3 * 32 - 16 + 32);
  EXPECT_EQ(g_firstY, 50 - 3 * 32 - 16 + 64);
  EXPECT_EQ(GetDrawScreenState()->drawArea.right, 60);
  g_stretches = 0;
  EXPECT_EQ(G_DDraw_DrawTileGraph(0, 0, 100, 100, 0, 0, 0.0, 0.0, GetGraphRecord(graph), 0), -1);
  EXPECT_EQ(g_stretches, 0);
  // Corners at the limits of int: the diagonal, sqrt(2) x (2^32 - 1), is
  // measured without overflow; the grid of 189812533 cells a side hands on
  // only the 3 x 2 that meet the draw area.  At scale 2^27 its 3 x 3 cells
  // of 2^32 pixels have corners no int holds: the one that covers the draw
  // area is drawn pixel by pixel instead, and the stretch slot is not asked.
  EXPECT_EQ(G_DDraw_DrawTileGraph(INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0, 0, 1.0, 0.0, GetGraphRecord(graph), 0), 0);
  EXPECT_EQ(g_stretches, 6);
  g_stretches = 0;
  SetDrawTarget(kBackScreen);
  ASSERT_EQ(FillGraphSolid(graph, 255, 255, 255, 255), 0);
  GetBackSurface()->fill(nullptr, 0);
  SetDrawClipRect(1, 2, 60, 40);
  EXPECT_EQ(G_DDraw_DrawTileGraph(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, 134217728.0, 0.0,
                                  GetGraphRecord(graph), 0),
            0);
  EXPECT_EQ(g_stretches, 0);
  int lit = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) lit += Pixel(GetBackSurface(), x, y) != 0;
  EXPECT_EQ(lit, 59 * 38);
  EXPECT_EQ(GetDrawScreenState()->drawArea.right, 60);
  InstallDrawOpTable(kDrawOpHalfDirectDraw, saved);
}

TEST_F(ListsTest, TileFillsKeepToTheirRectangleInsideTheDrawArea) {
  Start(64, 48, 16, 1);
  SetDrawTarget(kBackScreen);
  const int graph = CreateGraphHandle(8, 8, 0, 0);
  ASSERT_EQ(FillGraphSolid(graph, 255, 255, 255, 255), 0);
  platform::Surface* back = GetBackSurface();
  for (double scale : tilefill::kScales) {
    for (const tilefill::Case& c : tilefill::kCases) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale);
      back->fill(nullptr, 0);
      SetDrawClipRect(tilefill::kArea.left, tilefill::kArea.top, tilefill::kArea.right, tilefill::kArea.bottom);
      EXPECT_EQ(G_DDraw_DrawTileGraph(c.fill.left, c.fill.top, c.fill.right, c.fill.bottom, 3, 5, scale, c.angle,
                                      GetGraphRecord(graph), 0),
                0);
      tilefill::ExpectLitAsTheCaseSays(c, [&](int x, int y) { return Pixel(back, x, y); });
      EXPECT_EQ(GetDrawScreenState()->drawArea, tilefill::kArea);
    }
  }
}

// What each cell of a tile fill was given and found: its clip and the draw
// area at the call.
struct CellCall {
  Rect clip, drawArea;
};
std::vector<CellCall> g_cells;

int RefuseCell(const Rect* clip) {
  g_cells.push_back({clip != nullptr ? *clip : Rect{-1, -1, -1, -1}, GetDrawScreenState()->drawArea});
  return -1;
}

TEST_F(ListsTest, TileFillCellsTakeTheClipAndFindTheDrawAreaAsItWasEvenWhenRefused) {
  Start(64, 48, 16, 1);
  const int graph = CreateGraphHandle(8, 8, 0, 0);
  DrawOpTable table = DrawOps(kDrawOpHalfDirectDraw);
  const DrawOpTable saved = table;
  table.DrawExtendGraph = [](int, int, int, int, GraphRecord*, int, const Rect* clip) { return RefuseCell(clip); };
  table.DrawModiGraph = [](int, int, int, int, int, int, int, int, GraphRecord*, int, const Rect* clip) {
    return RefuseCell(clip);
  };
  InstallDrawOpTable(kDrawOpHalfDirectDraw, table);
  for (const tilefill::Case& c : tilefill::kCases) {
    const int index = static_cast<int>(&c - tilefill::kCases);
    SetDrawClipRect(tilefill::kArea.left, tilefill::kArea.top, tilefill::kArea.right, tilefill::kArea.bottom);
    g_cells.clear();
    EXPECT_EQ(G_DDraw_DrawTileGraph(c.fill.left, c.fill.top, c.fill.right, c.fill.bottom, 3, 5, 1.0, c.angle,
                                    GetGraphRecord(graph), 0),
              0);
    const Rect clip = platform::intersect(c.fill, tilefill::kArea);
    // Turned fills are drawn pixel by pixel, handing no cell on.
    EXPECT_EQ(g_cells.empty(), clip.empty() || c.angle != 0.0) << index;
    for (const CellCall& cell : g_cells) {
      EXPECT_EQ(cell.clip, clip) << index;
      EXPECT_EQ(cell.drawArea, tilefill::kArea) << index;
    }
    EXPECT_EQ(GetDrawScreenState()->drawArea, tilefill::kArea) << index;
  }
  InstallDrawOpTable(kDrawOpHalfDirectDraw, saved);
}

}  // namespace
