// Tile fills on both halves with angles and scales that are NaN, infinite
// or huge, and rectangles far larger than the draw area: a non-finite
// value is refused before any cell is drawn, and no fill hands on more
// cells than meet the draw area, however many its grid has.  Cells below a
// pixel cover what they fill, unless so many may meet the draw area that
// the fill is refused.
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "engine/graphics/d3d/d3d_fixture.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graph_handle.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kCell = 8;                 // the graph's side: cells of 8 x 8 at scale 1
constexpr Rect kArea{100, 80, 116, 96};  // 16 x 16

// The DirectDraw half's cells, counted on their way to its slots.
int g_cells = 0;
DrawOpTable g_ddraw;

class TileFillTest : public Direct3DTest {
 protected:
  void SetUp() override {
    Direct3DTest::SetUp();
    g_cells = 0;
  }
  void TearDown() override {
    ResetDrawOpTables();
    Direct3DTest::TearDown();
  }

  // Counts every cell the DirectDraw half hands to its stretch and quad
  // slots, which still draw it.
  static void CountDirectDrawCells() {
    g_ddraw = DrawOps(kDrawOpHalfDirectDraw);
    DrawOpTable counting = g_ddraw;
    counting.DrawExtendGraph = [](int x1, int y1, int x2, int y2, GraphRecord* g, int t, const Rect* clip) {
      ++g_cells;
      return g_ddraw.DrawExtendGraph(x1, y1, x2, y2, g, t, clip);
    };
    counting.DrawModiGraph = [](int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GraphRecord* g, int t,
                                const Rect* clip) {
      ++g_cells;
      return g_ddraw.DrawModiGraph(x1, y1, x2, y2, x3, y3, x4, y4, g, t, clip);
    };
    InstallDrawOpTable(kDrawOpHalfDirectDraw, counting);
  }

  // The quads the device was given since Follow, six vertices each.
  static int DeviceCells() {
    int vertices = 0;
    for (const std::string& c : Calls()) {
      const std::string head = "draw triangleList 0x144 ";
      if (c.rfind(head, 0) == 0) vertices += std::stoi(c.substr(head.size()));
    }
    return vertices / 6;
  }

  static int WhiteGraph(int half, int side = kCell) {
    const int graph = CreateGraphHandle(side, side, half, 0);
    EXPECT_EQ(FillGraphSolid(graph, 255, 255, 255, 255), 0);
    return graph;
  }
};

struct Fill {
  const char* what;
  Rect rect;
  double scale, angle;
  int result;
};

const Fill kFills[] = {
    // The call that flooded the device with a million cells.
    {"an infinite angle as reported", {159, -125, -37, 117}, 0.203, kInf, -1},
    {"a NaN angle", {0, 0, 320, 240}, 1.0, kNaN, -1},
    {"an infinite angle", {0, 0, 320, 240}, 1.0, kInf, -1},
    {"a negative infinite angle", {0, 0, 320, 240}, 1.0, -kInf, -1},
    {"a NaN scale", {0, 0, 320, 240}, kNaN, 0.0, -1},
    {"an infinite scale", {0, 0, 320, 240}, kInf, 0.0, -1},
    {"a negative infinite scale", {0, 0, 320, 240}, -kInf, 0.0, -1},
    {"a scale whose steps no float holds", {0, 0, 320, 240}, 1e300, 0.0, -1},
    {"cells far below a pixel", {0, 0, 320, 240}, 1e-300, 0.0, -1},
    // A quarter turn added to it changes nothing: rows run along the columns.
    {"an angle past the quarter turn's precision", {0, 0, 2000, 2000}, 1.0, 1e300, -1},
    // Finite fills over far more than the area: only what meets it.
    {"a rectangle of 2000 x 2000", {0, 0, 2000, 2000}, 1.0, 0.0, 0},
    {"a turned rectangle of 2000 x 2000", {0, 0, 2000, 2000}, 1.0, 0.3, 0},
    {"the whole int range", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 1.0, 0.0, 0},
    {"the whole int range turned", {INT_MAX, INT_MIN, INT_MIN, INT_MAX}, 1.0, 2.5, 0},
    {"a large angle", {0, 0, 2000, 2000}, 1.0, 1e6, 0},
};

// Cells of side a that reach a w x h area at any angle lie within 2a of
// it (their bounding boxes meet it).
constexpr int kCellsThatCanMeet = (16 + 4 * kCell) * (16 + 4 * kCell) / (kCell * kCell);

TEST_F(TileFillTest, NonFiniteValuesAreRefusedAndNoFillHandsOnMoreCellsThanMeetTheDrawArea) {
  Start(320, 240, 16);
  CountDirectDrawCells();
  const int graphs[2] = {WhiteGraph(kDrawOpHalfDirectDraw), WhiteGraph(kDrawOpHalfDirect3D)};
  platform::Surface* back = GetBackSurface();
  for (int half : {kDrawOpHalfDirectDraw, kDrawOpHalfDirect3D}) {
    for (const Fill& f : kFills) {
      SCOPED_TRACE(::testing::Message() << "half " << half << ": " << f.what);
      back->fill(nullptr, 0);
      SetDrawClipRect(kArea.left, kArea.top, kArea.right, kArea.bottom);
      g_cells = 0;
      Follow();
      EXPECT_EQ(DrawOps(half).DrawTileGraph(f.rect.left, f.rect.top, f.rect.right, f.rect.bottom, 3, 5, f.scale,
                                            f.angle, GetGraphRecord(graphs[half]), 0),
                f.result);
      EndD3DScene();
      const int cells = half == kDrawOpHalfDirectDraw ? g_cells : DeviceCells();
      if (f.result == -1) {
        EXPECT_EQ(cells, 0);
        continue;
      }
      EXPECT_GT(cells, 0);
      EXPECT_LE(cells, kCellsThatCanMeet);
      if (f.angle == 0.0) {
        // The area is covered, and nothing beside it.
        EXPECT_LE(cells, (16 / kCell + 1) * (16 / kCell + 1));
        for (int y = 0; y < 240; ++y) {
          for (int x = 0; x < 320; ++x) {
            const bool inside = x >= kArea.left && x < kArea.right && y >= kArea.top && y < kArea.bottom;
            ASSERT_EQ(Pixel(back, x, y) != 0, inside) << x << "," << y;
          }
        }
      }
    }
  }
}

struct SmallCells {
  const char* what;
  int side;  // the graph's
  double scale;
  Rect rect, drawArea;
  int result;
};

// Cells of a third to a half of a pixel, on grids of a few hundred cells a
// side and on grids of thousands whose cells meeting the draw area are
// few, cover what they fill; only a window of cells far below a pixel
// beyond 1024 x 1024 is refused, at once.
const SmallCells kSmallCells[] = {
    {"32 x 32 at 0.015", 32, 0.015, {10, 10, 110, 110}, {0, 0, 320, 240}, 0},
    {"32 x 32 at 0.01", 32, 0.01, {10, 10, 110, 110}, {0, 0, 320, 240}, 0},
    {"4 x 4 at 0.1", 4, 0.1, {10, 10, 110, 110}, {0, 0, 320, 240}, 0},
    {"1 x 1 at 0.3", 1, 0.3, {10, 10, 110, 110}, {0, 0, 320, 240}, 0},
    // sqrt(2) x 100 / (32 x scale) + 2 = 1023.5: the largest grid drawn
    // whole before there was a window, 1023 a side.
    {"1023 cells a side", 32, 141.42135623730951 / (1021.5 * 32.0), {10, 10, 110, 110}, {0, 0, 320, 240}, 0},
    {"8841 a side, 100 x 100 shown", 32, 0.03, {-3000, -3000, 3000, 3000}, {10, 10, 110, 110}, 0},
    {"a window of over 3000 x 3000", 32, 0.001, {10, 10, 110, 110}, {0, 0, 320, 240}, -1},
    {"1e-9 over the whole int range", 1, 1e-9, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 320, 240}, -1},
};

TEST_F(TileFillTest, CellsBelowAPixelCoverTheRectangleUnlessFarMoreThanAMillionMeetTheDrawArea) {
  Start(320, 240, 16);
  platform::Surface* back = GetBackSurface();
  for (int half : {kDrawOpHalfDirectDraw, kDrawOpHalfDirect3D}) {
    for (const SmallCells& f : kSmallCells) {
      SCOPED_TRACE(::testing::Message() << "half " << half << ": " << f.what);
      const int graph = WhiteGraph(half, f.side);
      back->fill(nullptr, 0);
      SetDrawClipRect(f.drawArea.left, f.drawArea.top, f.drawArea.right, f.drawArea.bottom);
      EXPECT_EQ(DrawOps(half).DrawTileGraph(f.rect.left, f.rect.top, f.rect.right, f.rect.bottom, 0, 0, f.scale, 0.0,
                                            GetGraphRecord(graph), 0),
                f.result);
      EndD3DScene();
      const Rect filled = f.result == 0 ? platform::intersect(f.rect, f.drawArea) : Rect{};
      int lit = 0;
      for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
          if (Pixel(back, x, y) == 0) continue;
          ++lit;
          ASSERT_TRUE(x >= filled.left && x < filled.right && y >= filled.top && y < filled.bottom) << x << "," << y;
        }
      }
      EXPECT_EQ(lit, filled.width() * filled.height());
      DeleteGraphHandle(graph, 0);
    }
  }
}

}  // namespace
