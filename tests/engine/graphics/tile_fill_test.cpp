// Tile fills on both halves with angles and scales that are NaN, infinite
// or huge, and rectangles far larger than the draw area: a non-finite
// value is refused before any cell is drawn, and no fill hands on more
// cells than meet the draw area, however many its grid has.  Cells below a
// pixel cover what they fill, unless so many may meet the draw area that
// the fill is refused.  The 3D half, which draws a cell as a quad for each
// texture of its graph, never hands the device more than a point a pixel
// for a fill of cells below a pixel, and those points show what the quads
// would.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/graphics/d3d/d3d_fixture.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/tile_fill.h"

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
// few, cover what they fill, and so do cells of half a pixel over a whole
// 640 x 480 screen, whose window is larger than 1024 x 1024 but no larger
// than cells a pixel a side may meet; only a window of cells far below a
// pixel beyond both is refused, at once.
const SmallCells kSmallCells[] = {
    {"half a pixel over 640 x 480", 32, 1.0 / 64, {0, 0, 640, 480}, {0, 0, 640, 480}, 0},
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
  Start(640, 480, 16);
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
      for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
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

// Cells of half a pixel over a 640 x 480 area are planned; over a
// 4000 x 3000 draw target, whose (w + h + 4)^2 is 49 million, their window
// of 48 million is not: the allowance for cells of about a pixel is held
// to that of a 640 x 480 area.
TEST(TileFillPlanTest, WindowsOfCellsOfAboutAPixelAreHeldToThoseOfA640x480Area) {
  for (const Rect& area : {Rect{0, 0, 640, 480}, Rect{0, 0, 4000, 3000}}) {
    TileFillGrid g{};
    EXPECT_EQ(PlanTileFill(area.left, area.top, area.right, area.bottom, 0, 0, 1.0 / 64, 0.0, 32, 32, &area, &g),
              area.width() == 640)
        << area.width();
  }
}

// Graphs the 3D half keeps in several textures.
struct SplitGraph {
  const char* what;
  int width, height, textures;
};

const SplitGraph kSplitGraphs[] = {
    {"600 x 450", 600, 450, 3},
    {"33 x 33", 33, 33, 4},
    {"100 x 100", 100, 100, 9},
    {"65535 x 1", 65535, 1, 32},
};

// The fill these tests draw on a 320 x 240 screen: the whole screen cut to
// the draw area, offset by (3, 5).
constexpr Rect kScreen{0, 0, 320, 240};
constexpr int kOffsetX = 3, kOffsetY = 5;

// The smallest scale, to a part in a thousand, at which the planner takes
// that fill inside `area` with a graph of this size.
double SmallestScaleTaken(const Rect& area, int width, int height, double angle) {
  TileFillGrid grid{};
  double refused = 1e-9, taken = 1.0;
  while (taken / refused > 1.001) {
    const double middle = (taken + refused) / 2;
    const bool planned = PlanTileFill(kScreen.left, kScreen.top, kScreen.right, kScreen.bottom, kOffsetX, kOffsetY,
                                      middle, angle, width, height, &area, &grid);
    (planned ? taken : refused) = middle;
  }
  return taken;
}

// What the device was handed since `before`: quads (two triangles each) and
// points.
int64_t DeviceItemsSince(const platform::Device3DCounters& before, const platform::Device3D& device) {
  const platform::Device3DCounters now = platform::device3DCounters(device);
  return (now.triangles - before.triangles) / 2 + (now.points - before.points);
}

// Fills of cells below a pixel with graphs of several textures, on a
// 40 x 30 draw area: cells of about 0.4 pixel on their shorter side, and
// the smallest cells the planner takes, unturned and turned.  Each was a
// quad for every texture of every cell, up to 32 for each of a million
// cells; the device is now handed no more than a point for each pixel, and
// every pixel of the area is still lit.
TEST_F(TileFillTest, FillsOfManyTexturesHandTheDeviceNoMoreThanAPointAPixel) {
  Start(320, 240, 16);
  const Rect area{100, 80, 140, 110};
  const int64_t pixels = int64_t{area.width()} * area.height();
  platform::Surface* back = GetBackSurface();
  for (const SplitGraph& graph : kSplitGraphs) {
    const int handle = CreateGraphHandle(graph.width, graph.height, kDrawOpHalfDirect3D, 0);
    ASSERT_EQ(FillGraphSolid(handle, 255, 255, 255, 255), 0);
    ASSERT_EQ(GetGraphRecord(handle)->subHandleCount, graph.textures) << graph.what;
    for (double angle : {0.0, 0.5}) {
      const double scales[] = {0.4 / std::min(graph.width, graph.height),
                               SmallestScaleTaken(area, graph.width, graph.height, angle)};
      for (double scale : scales) {
        SCOPED_TRACE(::testing::Message() << graph.what << " at " << scale << ", angle " << angle);
        back->fill(nullptr, 0);
        SetDrawClipRect(area.left, area.top, area.right, area.bottom);
        const platform::Device3DCounters before = platform::device3DCounters(Device());
        EXPECT_EQ(G_D3D_DrawTileGraph(kScreen.left, kScreen.top, kScreen.right, kScreen.bottom, kOffsetX, kOffsetY,
                                      scale, angle, GetGraphRecord(handle), 0),
                  0);
        EndD3DScene();
        EXPECT_LE(DeviceItemsSince(before, Device()), pixels);
        int lit = 0;
        for (int y = 0; y < 240; ++y) {
          for (int x = 0; x < 320; ++x) {
            if (Pixel(back, x, y) == 0) continue;
            ++lit;
            ASSERT_TRUE(x >= area.left && x < area.right && y >= area.top && y < area.bottom) << x << "," << y;
          }
        }
        EXPECT_EQ(lit, pixels);
      }
    }
    DeleteGraphHandle(handle, 0);
  }
}

// A fill drawn a point a pixel shows, pixel for pixel, what its cells'
// quads show: a 100 x 100 graph of nine textures whose texel (x, y) is
// coloured x << 8 | y, its cells drawn as free quads one by one beside the
// fill, unturned and turned, plain and offset.
TEST_F(TileFillTest, APointAPixelShowsWhatTheCellsQuadsShow) {
  Start(320, 240, 32);
  GraphImage image = Picture(100, 100, [](int x, int y) { return static_cast<uint32_t>(0xFF000000u | x << 8 | y); });
  const int handle = GraphOf(image);
  FreeGraphImagePixels(&image);
  GraphRecord* graph = GetGraphRecord(handle);
  ASSERT_EQ(GraphTileCount(graph), 9);
  const Rect area{40, 30, 104, 78};
  platform::Surface* back = GetBackSurface();
  auto picture = [&] {
    std::vector<uint32_t> pixels;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) pixels.push_back(Pixel(back, x, y));
    }
    return pixels;
  };
  struct Fill {
    double scale, angle;
    int offsetX, offsetY;
  };
  for (const Fill& f : {Fill{0.00713, 0.0, 0, 0}, Fill{0.00713, 0.5, 0, 0}, Fill{0.0191, 2.0, 37, -58}}) {
    SCOPED_TRACE(::testing::Message() << "scale " << f.scale << ", angle " << f.angle);
    SetDrawClipRect(area.left, area.top, area.right, area.bottom);
    TileFillGrid g{};
    ASSERT_TRUE(PlanTileFill(0, 0, 320, 240, f.offsetX, f.offsetY, f.scale, f.angle, 100, 100, &area, &g));
    // More quads than pixels: the fill is drawn a point a pixel.
    ASSERT_GT(g.WindowCells() * 9, static_cast<double>(area.width()) * area.height());
    back->fill(nullptr, 0);
    for (int64_t r = g.firstRow; r < g.rowEnd; ++r) {
      for (int64_t k = g.firstColumn; k < g.columnEnd; ++k) {
        const TileFillCell c = g.Cell(r, k);
        G_D3D_DrawModiGraphFloat(c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2], c.x[3], c.y[3], graph, 0);
      }
    }
    EndD3DScene();
    const std::vector<uint32_t> quads = picture();
    back->fill(nullptr, 0);
    EXPECT_EQ(G_D3D_DrawTileGraph(0, 0, 320, 240, f.offsetX, f.offsetY, f.scale, f.angle, graph, 0), 0);
    EndD3DScene();
    const std::vector<uint32_t> points = picture();
    // A centre on a texel's edge, reckoned apart, may fall to its neighbour,
    // across the cell's edge too; nothing else differs.
    auto apart = [](uint32_t a, uint32_t b, int shift) {
      const int d = std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
      return std::min(d, 100 - d);
    };
    int neighbours = 0, others = 0;
    for (size_t i = 0; i < quads.size(); ++i) {
      ASSERT_NE(quads[i], 0u) << i;
      if (quads[i] == points[i]) continue;
      (apart(quads[i], points[i], 8) + apart(quads[i], points[i], 0) == 1 ? neighbours : others) += 1;
    }
    EXPECT_EQ(others, 0);
    EXPECT_LE(neighbours, static_cast<int>(quads.size()) / 100);
  }
  DeleteGraphHandle(handle, 0);
}

}  // namespace
