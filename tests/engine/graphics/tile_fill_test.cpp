// Tile fills on both halves with angles and scales that are NaN, infinite
// or huge, and rectangles far larger than the draw area: a non-finite
// value is refused before any cell is drawn, and no fill hands on more
// cells than meet the draw area, however many its grid has.  Cells below a
// pixel cover what they fill, unless so many may meet the draw area that
// the fill is refused.  The 3D half, which draws a cell as a quad for each
// texture of its graph, never hands the device more than a point a pixel
// for a fill of cells below a pixel, and those points show what the quads
// would: a pixel whose centre lies on a texel's edge shows the texel after
// it, and a fill of more pixels than the points' bound is refused.  Its
// fills turned by quarter turns show the texel under each pixel centre,
// none beyond the graph.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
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
      if (half == kDrawOpHalfDirectDraw && f.angle != 0.0) {
        // Turned, the DirectDraw half draws pixel by pixel: no cell.
        EXPECT_EQ(cells, 0);
      } else {
        EXPECT_GT(cells, 0);
        EXPECT_LE(cells, kCellsThatCanMeet);
      }
      if (f.angle == 0.0) {
        EXPECT_LE(cells, (16 / kCell + 1) * (16 / kCell + 1));
      }
      // The area is covered, and nothing beside it.
      for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
          const bool inside = x >= kArea.left && x < kArea.right && y >= kArea.top && y < kArea.bottom;
          ASSERT_EQ(Pixel(back, x, y) != 0, inside) << x << "," << y;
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

// Colours of the test graphs' texels: none is 0, the cleared screen.
uint32_t TexelColour(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(((x & 0xFF) + 1) << 8 | (y + 1)); }

// A graph of `half` holding the picture.
int GraphOfPicture(GraphImage& image, int half) {
  const int graph = CreateGraphHandle(image.width, image.height, half, 0);
  EXPECT_EQ(TransferImageToGraph(nullptr, nullptr, nullptr, "", 0, &image, nullptr, 0, 0, graph, 0), 0);
  return graph;
}

// Cells far larger than the screen, and fills of a one-pixel area whose
// cells are larger than it: both halves light every pixel of the fill.
// The grid is centred on the rectangle, so the cells' corners lie far off
// and, at the largest scales, beyond what floats or ints place to the
// pixel.  They lit nothing, or all but a row, answering 0.
struct WholeFill {
  const char* what;
  int width, height;  // the graph's
  Rect rect;
  double scale, angle;
};

const WholeFill kWholeFills[] = {
    {"65535 x 1 at 2659.6", 65535, 1, {0, 0, 640, 480}, 2659.6, 0.0},
    {"65535 x 1 at 2.7e7", 65535, 1, {0, 0, 640, 480}, 2.7e7, 0.0},
    {"65535 x 1 at 2.7e11", 65535, 1, {0, 0, 640, 480}, 2.7e11, 0.0},
    {"65535 x 1 at 2.7e15", 65535, 1, {0, 0, 640, 480}, 2.7e15, 0.0},
    {"65535 x 1 at 2.7e21", 65535, 1, {0, 0, 640, 480}, 2.7e21, 0.0},
    {"65535 x 1 at 2.7e33", 65535, 1, {0, 0, 640, 480}, 2.7e33, 0.0},
    {"1 x 1 at 1e20 turned 0.3", 1, 1, {0, 0, 640, 480}, 1e20, 0.3},
    {"1 x 1 at 1e25 turned 0.785", 1, 1, {0, 0, 640, 480}, 1e25, 0.785},
    {"1 x 1 at 1e36 turned 2", 1, 1, {0, 0, 640, 480}, 1e36, 2.0},
    {"one pixel, 1 x 1 at 0.78 turned 4", 1, 1, {100, 100, 101, 101}, 0.78, 4.0},
    {"one pixel, 1 x 1 at 1 turned 4", 1, 1, {100, 100, 101, 101}, 1.0, 4.0},
    {"one pixel, 1 x 1 at 5 turned 4", 1, 1, {100, 100, 101, 101}, 5.0, 4.0},
    {"one pixel, 1 x 1 at 15 turned 2", 1, 1, {100, 100, 101, 101}, 15.0, 2.0},
    {"one pixel, 8 x 8 at 3 turned 4", 8, 8, {200, 150, 201, 151}, 3.0, 4.0},
    {"small cells turned 4", 1, 1, {100, 100, 300, 250}, 1.0, 4.0},
};

TEST_F(TileFillTest, CellsFarLargerThanTheFillLightAllOfIt) {
  Start(640, 480, 16);
  platform::Surface* back = GetBackSurface();
  for (int half : {kDrawOpHalfDirectDraw, kDrawOpHalfDirect3D}) {
    for (const WholeFill& f : kWholeFills) {
      SCOPED_TRACE(::testing::Message() << "half " << half << ": " << f.what);
      const int graph = CreateGraphHandle(f.width, f.height, half, 0);
      ASSERT_EQ(FillGraphSolid(graph, 255, 255, 255, 255), 0);
      back->fill(nullptr, 0);
      SetDrawClipRect(0, 0, 640, 480);
      EXPECT_EQ(DrawOps(half).DrawTileGraph(f.rect.left, f.rect.top, f.rect.right, f.rect.bottom, 0, 0, f.scale,
                                            f.angle, GetGraphRecord(graph), 0),
                0);
      EndD3DScene();
      int lit = 0, outside = 0;
      for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
          if (Pixel(back, x, y) == 0) continue;
          (x >= f.rect.left && x < f.rect.right && y >= f.rect.top && y < f.rect.bottom ? lit : outside) += 1;
        }
      }
      EXPECT_EQ(lit, f.rect.width() * f.rect.height());
      EXPECT_EQ(outside, 0);
      DeleteGraphHandle(graph, 0);
    }
  }
}

// At scales where a texel spans far more than the screen, the fill shows
// the four texels that meet at the rectangle's centre, each in the quarter
// of the plane that the texel edges through the centre, turned with the
// fill, give it.  Of a 2 x 2 graph offset by a texel, the bottom-right
// texel lies above and left of the centre; of a 65535 x 2 graph offset by
// (0, 1), whose three cells a side put the centre at texel 32767 of a
// row, texels 32766 and 32767: told apart though the texel's number
// dwarfs where in it a pixel lies.  Pixels within a pixel of those edges
// are not checked.
TEST_F(TileFillTest, TexelsSpanningTheScreenMeetAtTheFillsCentre) {
  Start(320, 240, 32);
  platform::Surface* back = GetBackSurface();
  const Rect rect{0, 0, 320, 240};
  const double centreX = 160.0, centreY = 120.0;
  struct Graph {
    int width, height, offsetX, offsetY;
    int left, right, top, bottom;  // the texels on each side of the centre
  };
  for (const Graph& kind : {Graph{2, 2, 1, 1, 1, 0, 1, 0}, Graph{65535, 2, 0, 1, 32766, 32767, 1, 0}}) {
    for (int half : {kDrawOpHalfDirectDraw, kDrawOpHalfDirect3D}) {
      GraphImage image = Picture(kind.width, kind.height, [](int x, int y) { return TexelColour(x, y); });
      const int graph = GraphOfPicture(image, half);
      FreeGraphImagePixels(&image);
      for (double scale : {1e4, 3e9, 2.7e15, 1e30}) {
        for (double angle : {0.0, 0.3, 2.0, -1.2}) {
          SCOPED_TRACE(::testing::Message() << kind.width << " x " << kind.height << ", half " << half << ", scale "
                                            << scale << ", angle " << angle);
          back->fill(nullptr, 0);
          SetDrawClipRect(rect.left, rect.top, rect.right, rect.bottom);
          ASSERT_EQ(DrawOps(half).DrawTileGraph(rect.left, rect.top, rect.right, rect.bottom, kind.offsetX,
                                                kind.offsetY, scale, angle, GetGraphRecord(graph), 0),
                    0);
          EndD3DScene();
          const double c = std::cos(angle), s = std::sin(angle);
          int wrong = 0, checked = 0;
          for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
              // The pixel's centre on the fill's own axes from the centre.
              const double dx = x - centreX, dy = y - centreY;
              const double across = dx * c + dy * s, down = -dx * s + dy * c;
              if (std::fabs(across) < 1.0 || std::fabs(down) < 1.0) continue;
              ++checked;
              const uint32_t want =
                  TexelColour(across < 0.0 ? kind.left : kind.right, down < 0.0 ? kind.top : kind.bottom);
              if ((Pixel(back, x, y) & 0xFFFFFF) != (want & 0xFFFFFF)) ++wrong;
            }
          }
          EXPECT_GT(checked, 320 * 240 / 2);
          EXPECT_EQ(wrong, 0);
        }
      }
      DeleteGraphHandle(graph, 0);
    }
  }
}

// A fill of a graph of width x height whose texel (x, y) has colour
// IndexColour: the rectangle, cut to the draw area, offset, scaled and
// turned.
struct TexelFill {
  const char* what;
  int width, height;
  Rect rect, area;
  double scale, angle;
  int offsetX, offsetY;
};

// A colour for each texel of graphs of fewer than 2^24 texels, none 0.
uint32_t IndexColour(int width, int x, int y) { return 0xFF000000u | static_cast<uint32_t>(y * width + x + 1); }

constexpr Rect kVga{0, 0, 640, 480};

// Turned and unturned fills of cells a few pixels to a few dozen a side,
// offset, and fills of a whole 640 x 480 screen that left pixels unwritten:
// a run whose last pixel lay a hair inside a texel stepped past its edge,
// or one starting a hair before a texel's edge started past it, off the
// graph.  Of a 64 x 64 graph at 45 degrees such pixels lined up along the
// diagonal.  And fills whose offset of most of a cell shifted a grid of
// as many cells as the diagonal and two more hold off a corner of the
// rectangle, which was left unwritten: of the whole screen turned, and of
// a wide strip upright.
const TexelFill kTexelFills[] = {
    {"5 x 3 at 3.1", 5, 3, {0, 0, 320, 240}, {30, 20, 150, 110}, 3.1, 0.0, 2, -1},
    {"5 x 3 at 3.1 turned 0.3", 5, 3, {0, 0, 320, 240}, {30, 20, 150, 110}, 3.1, 0.3, 2, -1},
    {"5 x 3 at 0.7 turned 2", 5, 3, {0, 0, 320, 240}, {30, 20, 150, 110}, 0.7, 2.0, 0, 0},
    {"5 x 3 at 7.3 turned 4", 5, 3, {0, 0, 320, 240}, {30, 20, 150, 110}, 7.3, 4.0, -7, 9},
    {"5 x 3 at 0.37 turned -1.1", 5, 3, {0, 0, 320, 240}, {30, 20, 150, 110}, 0.37, -1.1, 1, 1},
    {"64 x 64 at 0.5 turned 0.3", 64, 64, kVga, kVga, 0.5, 0.3, 0, 0},
    {"64 x 64 at 0.0243 turned 45 degrees", 64, 64, kVga, kVga, 0.0243, 0.7853981633974483, 0, 0},
    {"1 x 65535 at 1.1091555757848708", 1, 65535, kVga, kVga, 1.1091555757848708, 0.0, 0, 0},
    {"33 x 33 at 4.29 turned -0.418, offset (32, -11)", 33, 33, kVga, kVga, 4.29, -0.418, 32, -11},
    {"8 x 8 at 28.6121 turned -1.29249, offset (1, -7)", 8, 8, kVga, kVga, 28.6121, -1.29249, 1, -7},
    {"32 x 32 strip at 1, offset (31, 0)", 32, 32, {0, 100, 100, 101}, kVga, 1.0, 0.0, 31, 0},
    {"5 x 5 at 42.046 turned -2.88, offset (-4, 0)", 5, 5, kVga, kVga, 42.046280915547563, -2.8797852853703443, -4, 0},
};

// Whether the DirectDraw half draws the fill pixel by pixel: turned, or of
// cells whose corners lie too far off to place their edges.  Else it
// stretches the cells onto whole-pixel corners by its own rule.
bool DrawnPixelByPixel(const TileFillGrid& g, double angle) { return angle != 0.0 || g.reach > kTileFillCellReach; }

// A random fill of the whole 640 x 480 screen, or of a random rectangle
// across it: a graph of one texel to 65535 a side, cells a few hundredths
// of a pixel to hundreds a side, at a random angle or a whole eighth of a
// turn, offset by up to a cell either way.
TexelFill RandomTexelFill(std::mt19937& random, int trial) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::pair<int, int> sizes[] = {{1, 1}, {5, 3}, {33, 33}, {64, 64}, {100, 100}, {1, 65535}, {65535, 1}};
  auto [width, height] = sizes[trial % 7];
  if (trial % 3 == 0) {
    width = 1 + static_cast<int>(unit(random) * 200);
    height = 1 + static_cast<int>(unit(random) * 200);
  }
  const double scale = std::pow(10.0, unit(random) * 4.0 - 2.5);
  const double angle =
      trial % 5 == 0 ? 0.7853981633974483 * static_cast<int>(unit(random) * 8) : (unit(random) - 0.5) * 7.0;
  auto offset = [&](int side) { return static_cast<int>((unit(random) * 2.0 - 1.0) * side); };
  const int offsetX = offset(width), offsetY = offset(height);
  Rect rect = kVga;
  if (trial % 4 == 1) {
    auto at = [&](int side) { return static_cast<int>(unit(random) * (side + 200)) - 100; };
    rect = Rect{at(640), at(480), at(640), at(480)};
  }
  return TexelFill{"random", width, height, rect, kVga, scale, angle, offsetX, offsetY};
}

// Where a model of the plane of texels puts the centre of pixel (x, y), in
// texels of the graph, reckoned in long double from the rectangle's
// centre along the grid's float steps.  Texel corner (ox + width x n / 2,
// oy + height x n / 2) of the plane, halves truncated, lies on the centre,
// for the n, odd, that the rectangle's diagonal gives: a grid of a ring of
// cells more lays the same plane.  The plane goes on past any grid: a
// pixel of the fill's area that no cell holds still has a texel, which the
// fill must show.
void ModelTexel(const TileFillGrid& g, const TexelFill& f, int x, int y, double* tx, double* ty) {
  using L = long double;
  const L dx = static_cast<L>(f.rect.right) - f.rect.left, dy = static_cast<L>(f.rect.bottom) - f.rect.top;
  auto n = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy) / (std::min(f.width, f.height) * L{f.scale}) + 2);
  n += n % 2 == 0 ? 1 : 0;
  const L originU = f.offsetX % f.width + f.width * n / 2, originV = f.offsetY % f.height + f.height * n / 2;
  const L ax = x - (f.rect.left + dx / 2), ay = y - (f.rect.top + dy / 2);
  const L det = static_cast<L>(g.columnX) * g.rowY - static_cast<L>(g.columnY) * g.rowX;
  const L u = originU + (ax * g.rowY - ay * g.rowX) / det * f.width;
  const L v = originV + (ay * g.columnX - ax * g.columnY) / det * f.height;
  *tx = static_cast<double>(u - std::floor(u / f.width) * f.width);
  *ty = static_cast<double>(v - std::floor(v / f.height) * f.height);
}

::testing::Message Describe(const TexelFill& f) {
  return ::testing::Message() << f.what << ": " << f.width << " x " << f.height << " at " << f.scale << ", angle "
                              << f.angle << ", offset " << f.offsetX << "," << f.offsetY << ", rectangle "
                              << f.rect.left << "," << f.rect.top << "," << f.rect.right << "," << f.rect.bottom;
}

// What the screen is cleared to before a fill: no texel of a graph of
// fewer than 2^24 - 1 texels shows it.
constexpr uint32_t kUnwritten = 0xFFFFFF;

// How many pixels of the fill's area show neither the texel the model puts
// under their centre nor, where the centre lies within `hair` of a texel's
// edge, the texel beyond it: a pixel left unwritten shows none.
// `pixel(x, y)` reads the screen.
template <class PixelAt>
int PixelsOffTheirTexel(PixelAt pixel, const TileFillGrid& g, const TexelFill& f, double hair) {
  // The texels a position may show: its own, and the one across an edge
  // it lies next to (else its own again).
  auto candidates = [hair](double t, int side) {
    const int own = static_cast<int>(std::floor(t));
    const double fraction = t - own;
    if (fraction < hair) return std::array<int, 2>{own, (own + side - 1) % side};
    if (fraction > 1.0 - hair) return std::array<int, 2>{own, (own + 1) % side};
    return std::array<int, 2>{own, own};
  };
  int wrong = 0;
  const Rect filled = platform::intersect(f.rect, f.area);
  for (int y = filled.top; y < filled.bottom; ++y) {
    for (int x = filled.left; x < filled.right; ++x) {
      double tx, ty;
      ModelTexel(g, f, x, y, &tx, &ty);
      const uint32_t got = pixel(x, y) & 0xFFFFFF;
      bool shown = false;
      for (int cx : candidates(tx, f.width)) {
        for (int cy : candidates(ty, f.height)) shown = shown || got == (IndexColour(f.width, cx, cy) & 0xFFFFFF);
      }
      if (!shown && wrong == 0) {
        ADD_FAILURE() << "first at " << x << "," << y << ": " << got << " for texel " << tx << ", " << ty;
      }
      wrong += shown ? 0 : 1;
    }
  }
  return wrong;
}

// Each pixel of the fill's area, on both halves, shows the texel the model
// puts under its centre, or, where the centre lies within a hair of an
// edge, the texel beyond it: within a hundredth of a texel on the 3D half,
// within 2^-10 on the DirectDraw half, which steps positions in 14.18 along
// runs of at most 256 pixels.  Where that half stretches upright cells onto
// whole-pixel corners by its own rule, each pixel is written.  The table's
// fills, and random fills of the whole screen and of rectangles across it:
// graphs of one texel to 65535 a side, cells a few hundredths of a pixel
// to hundreds a side, at random angles and at whole eighths of a turn,
// offset by up to a cell.
TEST_F(TileFillTest, EachPixelShowsTheTexelUnderItsCentre) {
  Start(640, 480, 32);
  platform::Surface* back = GetBackSurface();
  // Checks the fill on `half`; false when it is refused, or drawn by the
  // DirectDraw half cell by cell.
  auto check = [&](int half, const TexelFill& f) {
    TileFillGrid g{};
    if (!PlanTileFill(f.rect.left, f.rect.top, f.rect.right, f.rect.bottom, f.offsetX, f.offsetY, f.scale, f.angle,
                      f.width, f.height, &f.area, &g)) {
      return false;
    }
    GraphImage image = Picture(f.width, f.height, [&f](int x, int y) { return IndexColour(f.width, x, y); });
    const int graph = GraphOfPicture(image, half);
    FreeGraphImagePixels(&image);
    back->fill(nullptr, kUnwritten);
    SetDrawClipRect(f.area.left, f.area.top, f.area.right, f.area.bottom);
    EXPECT_EQ(DrawOps(half).DrawTileGraph(f.rect.left, f.rect.top, f.rect.right, f.rect.bottom, f.offsetX, f.offsetY,
                                          f.scale, f.angle, GetGraphRecord(graph), 0),
              0);
    EndD3DScene();
    DeleteGraphHandle(graph, 0);
    if (half == kDrawOpHalfDirectDraw && !DrawnPixelByPixel(g, f.angle)) {
      int unwritten = 0;
      for (int y = g.clip.top; y < g.clip.bottom; ++y) {
        for (int x = g.clip.left; x < g.clip.right; ++x) unwritten += (Pixel(back, x, y) & kUnwritten) == kUnwritten;
      }
      EXPECT_EQ(unwritten, 0);
      return false;
    }
    const double hair = half == kDrawOpHalfDirectDraw ? 1.0 / 1024 : 0.01;
    EXPECT_EQ(PixelsOffTheirTexel([back](int x, int y) { return Pixel(back, x, y); }, g, f, hair), 0);
    return true;
  };
  for (int half : {kDrawOpHalfDirectDraw, kDrawOpHalfDirect3D}) {
    for (const TexelFill& f : kTexelFills) {
      SCOPED_TRACE(::testing::Message() << "half " << half << ", " << f.what);
      EXPECT_TRUE(check(half, f) || (half == kDrawOpHalfDirectDraw && f.angle == 0.0));
    }
    std::mt19937 random(20260514);
    int drawn = 0;
    for (int trial = 0; trial < 150; ++trial) {
      const TexelFill f = RandomTexelFill(random, trial);
      SCOPED_TRACE(Describe(f) << ", half " << half);
      drawn += check(half, f) ? 1 : 0;
    }
    EXPECT_GT(drawn, 100);
  }
}

// The texels of a graph's side of `side` that a pixel centre `offset`
// pixels from a cell's corner along an axis whose cells are `span` pixels
// long (either way) may show, reckoned exactly: the one under the centre
// (texel k spans [k, k + 1), so that a centre on a cell's edge shows the
// next cell's first texel), or, on an edge between two texels of one
// cell, the one before too.
std::vector<int> TexelsAt(double offset, double span, int side) {
  const double t = offset * side / span, k = std::floor(t);
  const int own = static_cast<int>(k - std::floor(k / side) * side);
  if (t == k && own != 0) return {own, own - 1};
  return {own};
}

// Fills turned by quarter turns at whole scales, whose cells' edges run
// through pixel centres, on the 3D half, of graphs of one texture and of
// several and of a rectangle of a larger graph: every pixel shows the
// texel of the graph under its centre, a centre on a cell's edge the next
// cell's first, none the texture's padding or the parent's texel beyond
// the rectangle.
TEST_F(TileFillTest, FillsTurnedByQuarterTurnsShowTheTexelUnderEachCentre) {
  Start(320, 240, 32);
  platform::Surface* back = GetBackSurface();
  const Rect area{0, 0, 320, 240};
  struct Graph {
    int width, height;
    bool derived;  // the rectangle at (4, 6) of a larger graph
  };
  for (const Graph& kind : {Graph{5, 3, false}, Graph{33, 33, false}, Graph{100, 100, false}, Graph{5, 3, true}}) {
    const int ox = kind.derived ? 4 : 0, oy = kind.derived ? 6 : 0;
    GraphImage image =
        Picture(kind.width + 2 * ox, kind.height + 2 * oy, [](int x, int y) { return TexelColour(x, y); });
    int graph = GraphOfPicture(image, kDrawOpHalfDirect3D);
    FreeGraphImagePixels(&image);
    if (kind.derived) {
      GraphRecord* record = nullptr;
      const int parent = graph;
      graph = AddGraphData(kind.width, kind.height, 1, &record, 0);
      ASSERT_EQ(G_D3D_DeriveGraph(record, ox, oy, kind.width, kind.height, GetGraphRecord(parent)), 0);
    }
    for (const double scale : {1.0, 2.0, 3.0}) {
      for (const int quarter : {2, 1, -1, 0}) {
        const double angle = quarter * 1.5707963267948966;
        SCOPED_TRACE(::testing::Message() << kind.width << " x " << kind.height << (kind.derived ? " derived" : "")
                                          << ", scale " << scale << ", angle " << angle);
        TileFillGrid g{};
        ASSERT_TRUE(PlanTileFill(area.left, area.top, area.right, area.bottom, 0, 0, scale, angle, kind.width,
                                 kind.height, &area, &g));
        back->fill(nullptr, 0);
        SetDrawClipRect(area.left, area.top, area.right, area.bottom);
        ASSERT_EQ(G_D3D_DrawTileGraph(area.left, area.top, area.right, area.bottom, 0, 0, scale, angle,
                                      GetGraphRecord(graph), 0),
                  0);
        EndD3DScene();
        // A cell's corners as the device is given them: its edges along x
        // and y.
        const TileFillCell cell = g.Cell(g.firstRow, g.firstColumn);
        const double acrossX = double{cell.x[1]} - cell.x[0], acrossY = double{cell.y[1]} - cell.y[0];
        const double downX = double{cell.x[2]} - cell.x[0], downY = double{cell.y[2]} - cell.y[0];
        ASSERT_TRUE((acrossX == 0) != (acrossY == 0) && (downX == 0) != (downY == 0));
        int wrong = 0;
        for (int y = area.top; y < area.bottom; ++y) {
          for (int x = area.left; x < area.right; ++x) {
            const double dx = x - double{cell.x[0]}, dy = y - double{cell.y[0]};
            const std::vector<int> across =
                acrossX != 0 ? TexelsAt(dx, acrossX, kind.width) : TexelsAt(dy, acrossY, kind.width);
            const std::vector<int> down =
                downX != 0 ? TexelsAt(dx, downX, kind.height) : TexelsAt(dy, downY, kind.height);
            const uint32_t got = Pixel(back, x, y) & 0xFFFFFF;
            bool shown = false;
            for (int tx : across) {
              for (int ty : down) shown = shown || got == (TexelColour(ox + tx, oy + ty) & 0xFFFFFF);
            }
            wrong += shown ? 0 : 1;
          }
        }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

// A turned fill blended over black writes each pixel of its area once, on
// 16 and 32 bits: a white graph at alpha 128 gives every pixel of the
// rectangle inside the draw area the same grey, with no brighter seam where
// cells meet and no pixel left black, and leaves the rest black.  An 8 x 8
// graph at three scales on both halves; on the DirectDraw half the fills
// that left pixels unwritten and random fills.
TEST_F(TileFillTest, ATurnedBlendedFillWritesEachPixelOnce) {
  std::vector<TexelFill> fills;
  for (const double scale : {0.6, 1.7, 4.0}) {
    fills.push_back(TexelFill{"8 x 8", 8, 8, {0, 0, 320, 240}, {40, 30, 200, 150}, scale, 0.7, 0, 0});
  }
  const size_t bothHalves = fills.size();
  fills.insert(fills.end(), std::begin(kTexelFills), std::end(kTexelFills));
  std::mt19937 random(20260515);
  for (int trial = 0; trial < 100; ++trial) fills.push_back(RandomTexelFill(random, trial));
  for (int bits : {16, 32}) {
    Start(640, 480, bits);
    platform::Surface* back = GetBackSurface();
    const uint32_t white = bits == 16 ? 0xFFFF : 0xFFFFFF;
    for (size_t i = 0; i < fills.size(); ++i) {
      const TexelFill& f = fills[i];
      for (int half : {kDrawOpHalfDirectDraw, kDrawOpHalfDirect3D}) {
        if (half == kDrawOpHalfDirect3D && i >= bothHalves) continue;
        SCOPED_TRACE(Describe(f) << ", half " << half << ", " << bits << " bits");
        TileFillGrid g{};
        if (!PlanTileFill(f.rect.left, f.rect.top, f.rect.right, f.rect.bottom, f.offsetX, f.offsetY, f.scale, f.angle,
                          f.width, f.height, &f.area, &g) ||
            g.clip.empty() || (half == kDrawOpHalfDirectDraw && !DrawnPixelByPixel(g, f.angle))) {
          continue;
        }
        const int graph = CreateGraphHandle(f.width, f.height, half, 0);
        ASSERT_EQ(FillGraphSolid(graph, 255, 255, 255, 255), 0);
        back->fill(nullptr, 0);
        SetDrawClipRect(f.area.left, f.area.top, f.area.right, f.area.bottom);
        SetBlendMode(BlendAlpha, 128);
        ASSERT_EQ(DrawOps(half).DrawTileGraph(f.rect.left, f.rect.top, f.rect.right, f.rect.bottom, f.offsetX,
                                              f.offsetY, f.scale, f.angle, GetGraphRecord(graph), 0),
                  0);
        EndD3DScene();
        SetBlendMode(BlendNone, 255);
        DeleteGraphHandle(graph, 0);
        uint32_t grey = 0;
        int other = 0;
        for (int y = 0; y < 480; ++y) {
          for (int x = 0; x < 640; ++x) {
            const uint32_t got = Pixel(back, x, y) & white;
            const bool held = x >= g.clip.left && x < g.clip.right && y >= g.clip.top && y < g.clip.bottom;
            if (held && grey == 0) grey = got;
            if (got != (held ? grey : 0)) {
              if (other == 0) ADD_FAILURE() << "first at " << x << "," << y << ": " << got << " for " << grey;
              ++other;
            }
          }
        }
        EXPECT_NE(grey, 0u);
        EXPECT_NE(grey, white);
        EXPECT_EQ(other, 0);
      }
    }
    EngineShutdown();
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

// On a 600 x 450 area, (w + h + 4)^2 is 1054^2, between 1024^2 and the
// 640 x 480 allowance: the limit there.  Cells of half a pixel, unturned,
// and of 0.71 pixel at 45 degrees, whose windows of 1108992 and 1110916
// cells lie within it, are planned; at a scale a half per cent smaller
// they are not.
TEST(TileFillPlanTest, AreasOf600x450TakeWindowsUpToTheirOwnLimit) {
  const Rect area{0, 0, 600, 450};
  for (const auto& [angle, scale] : {std::pair{0.0, 0.4946}, std::pair{0.785398, 0.70577}}) {
    SCOPED_TRACE(::testing::Message() << "angle " << angle);
    TileFillGrid g{};
    ASSERT_TRUE(PlanTileFill(0, 0, 600, 450, 0, 0, scale, angle, 1, 1, &area, &g));
    EXPECT_GT(g.WindowCells(), 1052.0 * 1052.0);
    EXPECT_FALSE(PlanTileFill(0, 0, 600, 450, 0, 0, scale * 0.995, angle, 1, 1, &area, &g));
  }
}

// Walks every `rowStep`th row of the grid's clip in the runs RunAt gives:
// they cover the row, keep their stepped positions inside the graph, and
// show, pixel by pixel, the texel Locate finds under each pixel's centre,
// but where a centre lies a hair from a texel's edge.  The pixels inside
// the grid are counted in `pixels`, those shown a neighbour in `wrong`.
void WalkRunsAsLocateFinds(const TileFillGrid& g, int rowStep, int* pixels, int* wrong) {
  for (int y = g.clip.top; y < g.clip.bottom; y += rowStep) {
    for (int x = g.clip.left; x < g.clip.right;) {
      TileFillRun run;
      const bool inside = g.RunAt(y, x, g.clip.right, &run);
      ASSERT_EQ(run.x, x);
      ASSERT_GE(run.count, 1);
      ASSERT_LE(x + run.count, g.clip.right);
      for (int i = 0; i < run.count; ++i) {
        double gx, gy;
        ASSERT_EQ(g.Locate(x + i, y, &gx, &gy), inside);
        if (!inside) continue;
        ++*pixels;
        const double sx = run.gx + i * run.stepX, sy = run.gy + i * run.stepY;
        ASSERT_TRUE(sx >= 0.0 && sx < g.width && sy >= 0.0 && sy < g.height) << x + i << "," << y;
        if (std::floor(sx) == std::floor(gx) && std::floor(sy) == std::floor(gy)) continue;
        // Only a centre next to a texel's edge may fall to its neighbour.
        const double near = 1e-6;
        const bool edge = std::fabs(gx - std::round(gx)) < near || std::fabs(gy - std::round(gy)) < near;
        ASSERT_TRUE(edge) << x + i << "," << y << ": " << sx << " " << sy << " for " << gx << " " << gy;
        ++*wrong;
      }
      x += run.count;
    }
  }
}

// The runs of every row of 640 x 480 fills, unturned, of graphs 65535
// texels high, whose cells lie too far off to be drawn whole: on the
// column through the centre, where the turn of a quarter turn left in
// double shears the plane a hair, a position a hair below a texel's edge
// put the fraction across it at 1, and the run started a texel on, past
// the graph of 1 x 65535 at pixel (320, 241).  A 3 x 65535 graph, offset
// so that its cells' edges pass through the centre too, starts runs there
// that cross texels.  Then random grids of every kind: cells below a pixel
// and far larger than the row, turned at random and by whole quarter
// turns, on graphs of up to 65535 texels a side.
TEST(TileFillPlanTest, RunsOfARowShowWhatLocateFindsUnderEachPixel) {
  for (const auto& [width, offsetX] : {std::pair{1, 0}, std::pair{3, 2}}) {
    SCOPED_TRACE(::testing::Message() << width << " x 65535");
    const Rect area{0, 0, 640, 480};
    TileFillGrid g{};
    ASSERT_TRUE(PlanTileFill(0, 0, 640, 480, offsetX, 0, 1.1091555757848708, 0.0, width, 65535, &area, &g));
    ASSERT_EQ(g.originU % width, 0);
    int wrong = 0, pixels = 0;
    WalkRunsAsLocateFinds(g, 1, &pixels, &wrong);
    EXPECT_EQ(pixels, 640 * 480);
    EXPECT_LE(wrong, pixels / 1000 + 1);
  }
  std::mt19937 random(20261218);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double angles[] = {0.0, 1.5707963267948966, 3.141592653589793, 6.283185307179586};
  int planned = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int width = trial % 5 == 0 ? 65535 : 1 + static_cast<int>(unit(random) * 40);
    const int height = trial % 7 == 0 ? 1 : 1 + static_cast<int>(unit(random) * 40);
    const double scale = std::pow(10.0, unit(random) * 16.0 - 4.0);
    const double angle = trial % 3 == 0 ? angles[trial % 4] : (unit(random) - 0.5) * 20.0;
    const Rect area{0, 0, 200, 40};
    TileFillGrid g{};
    if (!PlanTileFill(-37, 11, 180, 33, trial - 200, 3 * trial, scale, angle, width, height, &area, &g)) continue;
    ++planned;
    SCOPED_TRACE(::testing::Message() << width << " x " << height << " at " << scale << ", angle " << angle);
    int wrong = 0, pixels = 0;
    WalkRunsAsLocateFinds(g, 7, &pixels, &wrong);
    EXPECT_LE(wrong, pixels / 1000 + 1);
  }
  // Only grids of cells far below a pixel are refused.
  EXPECT_GT(planned, 300);
}

// The window of cells that a planner counts which reckons the clip's
// corners into the grid from the grid's first corner, placed from the
// rectangle's centre by the steps before they are rounded to floats; -1
// where it plans nothing.  The rounding of either reckoning moves the
// clip's edges by a hair, and that of the steps, over a first corner far
// off, the grid by a fraction of a cell: the two may count a column or a
// row apart.
double CornerWindow(const Rect& rect, const Rect& clip, double scale, double angle, int width, int height) {
  const int64_t dx = int64_t{rect.right} - rect.left, dy = int64_t{rect.bottom} - rect.top;
  const double cells = std::hypot(static_cast<double>(dx), static_cast<double>(dy)) / (std::min(width, height) * scale);
  if (cells + 2.0 > 1099511627776.0) return -1;
  int64_t n = static_cast<int64_t>(cells + 2.0);
  if (n % 2 == 0) ++n;
  const double s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
  const auto columnX = static_cast<float>(width * c * scale), columnY = static_cast<float>(width * s * scale);
  const auto rowX = static_cast<float>(height * std::cos(angle + 1.5707963267948966) * scale);
  const auto rowY = static_cast<float>(height * std::sin(angle + 1.5707963267948966) * scale);
  const double px = static_cast<double>(-int64_t{width} * n / 2) * scale;
  const double py = static_cast<double>(-int64_t{height} * n / 2) * scale;
  const double startX = rect.left + dx * 0.5 + px * c - py * s, startY = rect.top + dy * 0.5 + py * c + px * s;
  const double det = double{columnX} * rowY - double{columnY} * rowX;
  if (!(det > 0.0)) return -1;
  double uLo = kInf, uHi = -kInf, vLo = kInf, vHi = -kInf;
  for (const int x : {clip.left, clip.right}) {
    for (const int y : {clip.top, clip.bottom}) {
      const double ax = x - startX, ay = y - startY;
      const double u = (ax * rowY - ay * rowX) / det, v = (ay * columnX - ax * columnY) / det;
      uLo = std::min(uLo, u);
      uHi = std::max(uHi, u);
      vLo = std::min(vLo, v);
      vHi = std::max(vHi, v);
    }
  }
  auto count = [n](double lo, double hi) {
    const double from = std::clamp(std::floor(lo) - 1.0, 0.0, static_cast<double>(n));
    return std::max(0.0, std::clamp(std::ceil(hi) + 1.0, 0.0, static_cast<double>(n)) - from);
  };
  return count(uLo, uHi) * count(vLo, vHi);
}

// On 640 x 480, every fill whose window of cells, reckoned from the grid's
// first corner, keeps to the limit is planned and drawn by both halves:
// graphs of 65535 x 1 and 1 x 65535 a thousandth below the smallest scale
// taken were refused, their window counted a column or a row more than
// that reckoning, as were other long graphs.  Scales swept in steps of a
// hundred-thousandth round the smallest that reckoning takes, on graphs
// of one texture and of several, upright and turned.
TEST_F(TileFillTest, EveryFillWhoseCornerReckonedWindowKeepsToTheLimitIsDrawnOn640x480) {
  Start(640, 480, 16);
  const Rect area{0, 0, 640, 480};
  const double limit = TileFillWindowLimit(area);
  struct Graph {
    int width, height;
  };
  for (const Graph graph : {Graph{65535, 1}, Graph{1, 65535}, Graph{3, 65535}, Graph{65535, 7}, Graph{600, 450},
                            Graph{100, 100}, Graph{32, 32}}) {
    const int sized = CreateGraphHandle(graph.width, graph.height, kDrawOpHalfDirect3D, 0);
    ASSERT_NE(sized, -1);
    GraphRecord* record = GetGraphRecord(sized);
    for (const double angle : {0.0, 0.5, 0.785398, 1.5707963267948966, 3.141592653589793, 4.0}) {
      SCOPED_TRACE(::testing::Message() << graph.width << " x " << graph.height << ", angle " << angle);
      auto taken = [&](double scale) {
        const double window = CornerWindow(area, area, scale, angle, graph.width, graph.height);
        return window >= 0 && window <= limit;
      };
      double refused = 1e-9, smallest = 1.0;
      while (smallest / refused > 1.0000001) {
        const double middle = (smallest + refused) / 2;
        (taken(middle) ? smallest : refused) = middle;
      }
      double drawn = 0.0;
      for (int step = -500; step <= 500; ++step) {
        const double scale = smallest * (1.0 + step * 1e-5);
        if (!taken(scale)) continue;
        TileFillGrid g{};
        ASSERT_TRUE(PlanTileFill(0, 0, 640, 480, 0, 0, scale, angle, graph.width, graph.height, &area, &g)) << scale;
        ASSERT_NE(ChooseD3DTileFillWay(g, record).way, D3DTileFillWay::Refused) << scale;
        if (drawn == 0.0) drawn = scale;
      }
      // The smallest of them drawn by both halves, where the graph is long.
      if (graph.width + graph.height < 65535 || (angle != 0.0 && angle != 0.5)) continue;
      for (int half : {kDrawOpHalfDirectDraw, kDrawOpHalfDirect3D}) {
        const int fill = half == kDrawOpHalfDirect3D ? sized : CreateGraphHandle(graph.width, graph.height, half, 0);
        EXPECT_EQ(DrawOps(half).DrawTileGraph(0, 0, 640, 480, 0, 0, drawn, angle, GetGraphRecord(fill), 0), 0)
            << "half " << half << " at " << drawn;
        EndD3DScene();
        if (fill != sized) DeleteGraphHandle(fill, 0);
      }
    }
    DeleteGraphHandle(sized, 0);
  }
}

// The texels TexelsOfRow steps along a row are, pixel for pixel, those
// Locate finds: the same whole texel, or none, under every pixel of the
// draw area and round it, beyond the grid too.  Random grids of every
// kind, as above, with sides whose reciprocal times a multiple of them
// rounds below the quotient (49, 103, ...), scales of whole powers of two
// upright, where pixel centres fall on texel edges, and grids of cells of
// a few pixels whose rectangle reaches a billion pixels past the draw
// area, so that the positions there lie past 2^40 texels from its centre.
TEST(TileFillPlanTest, TexelsSteppedAlongARowAreThoseLocateFinds) {
  std::mt19937 random(20261219);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double angles[] = {0.0, 1.5707963267948966, 3.141592653589793, -1.5707963267948966};
  const int sides[] = {49, 98, 103, 107, 161, 187};
  auto side = [&](int trial, int every) {
    if (trial % every == 0) return 65535;
    if (trial % every == 1) return sides[trial % 6];
    return 1 + static_cast<int>(unit(random) * 40);
  };
  int planned = 0, far = 0, outside = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const bool whole = trial % 4 == 3, exact = trial % 11 == 2;
    const int width = side(trial, 5);
    const int height = whole ? 65535 : side(trial, 7);
    double scale = whole ? std::pow(10.0, unit(random) * 2.0 - 4.5) : std::pow(10.0, unit(random) * 16.0 - 4.0);
    double angle = trial % 3 == 0 ? angles[trial % 4] : (unit(random) - 0.5) * 20.0;
    if (exact) {
      scale = std::ldexp(1.0, trial % 5 - 2);
      angle = 0.0;
    }
    const Rect area{0, 0, 200, 40};
    const Rect rect = whole ? Rect{INT_MIN, INT_MIN, 1000, 1000} : Rect{-37, 11, 180, 33};
    TileFillGrid g{};
    if (!PlanTileFill(rect.left, rect.top, rect.right, rect.bottom, trial - 300, 7 * trial, scale, angle, width, height,
                      &area, &g)) {
      continue;
    }
    ++planned;
    SCOPED_TRACE(::testing::Message() << width << " x " << height << " at " << scale << ", angle " << angle
                                      << ", offset " << trial - 300 << "," << 7 * trial);
    // The draw area, and round a small rectangle rows and columns past it.
    const Rect rows = whole ? g.clip : Rect{-337, -9, 480, 53};
    std::vector<int> texelX(static_cast<size_t>(rows.width())), texelY(texelX.size());
    for (int y = rows.top; y < rows.bottom; y += 3) {
      // From the row's start and from a column inside it: the texels of
      // any part of a row are the same.
      for (const int from : {rows.left, rows.left + (y * 7 + 700) % rows.width()}) {
        g.TexelsOfRow(y, from, rows.right, texelX.data(), texelY.data());
        for (int x = from; x < rows.right; ++x) {
          const size_t i = static_cast<size_t>(x - from);
          double gx, gy;
          if (!g.Locate(x, y, &gx, &gy)) {
            ++outside;
            ASSERT_EQ(texelX[i], -1) << x << "," << y;
            continue;
          }
          const double ax = x - g.centreX, ay = y - g.centreY;
          far += std::fabs(ax * g.uPerX + ay * g.uPerY) > 0x1p41 ? 1 : 0;
          ASSERT_EQ(texelX[i], static_cast<int>(gx)) << x << "," << y;
          ASSERT_EQ(texelY[i], static_cast<int>(gy)) << x << "," << y;
        }
      }
    }
  }
  EXPECT_GT(planned, 400);
  EXPECT_GT(far, 1000);
  EXPECT_GT(outside, 1000);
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

// Fills of graphs of several textures over large areas, each drawn cell by
// cell or a point a pixel, whichever costs less, or refused where both
// would cost more than the fill of one texture with the most cells the
// planner takes over the same area: cells of a few pixels and more cost little, however many quads
// their textures make, and were refused for their quad count alone; points
// cost less than that fill up to about 7 million pixels; over 4000 x 3000
// the fills of cells of about 3 pixels and smaller, and some of larger
// cells, cost 1.2 to 7 times it, as cells or as points.  Each fill covers
// the area it is cut to, on a 4000 x 3000 screen.
TEST_F(TileFillTest, FillsOfManyTexturesAreRefusedOnlyWhereTheyCostMoreThanTheOneTextureFill) {
  struct Fill {
    const char* what;
    Rect area;
    int width, height;  // the graph's
    double scale, angle;
    D3DTileFillWay way;
  };
  constexpr Rect kFullHd{0, 0, 1920, 1080};
  constexpr Rect kLarge{0, 0, 2600, 1950};
  constexpr Rect kHuge{0, 0, 4000, 3000};
  const Fill fills[] = {
      {"65535 x 1 at 0.296 over 2600 x 1950", kLarge, 65535, 1, 0.296, 0.0, D3DTileFillWay::Cells},
      // Cells of 2 pixels, 10 million quads: as points.
      {"100 x 100 at 0.021 over 2600 x 1950", kLarge, 100, 100, 0.021, 0.0, D3DTileFillWay::Points},
      // Quads of cells of 5 pixels, half the one-texture fill's cost, and
      // points costing half as much again.
      {"100 x 100 at 0.055 over 1920 x 1080", kFullHd, 100, 100, 0.055, 0.0, D3DTileFillWay::Points},
      {"65535 x 1 at 0.456", kHuge, 65535, 1, 0.456, 0.0, D3DTileFillWay::Cells},
      {"100 x 100 at 0.13", kHuge, 100, 100, 0.13, 0.0, D3DTileFillWay::Cells},
      {"100 x 100 at 0.17 turned 0.3", kHuge, 100, 100, 0.17, 0.3, D3DTileFillWay::Cells},
      {"33 x 33 at 0.27", kHuge, 33, 33, 0.27, 0.0, D3DTileFillWay::Cells},
      // Turned cells far longer than the screen, whose textures' quads
      // lie mostly off it: 0.8 times the one-texture fill.
      {"65535 x 1 at 0.69 turned 0.5", kHuge, 65535, 1, 0.69, 0.5, D3DTileFillWay::Cells},
      // Fills whose quads cost 1.3 to 3 times the one-texture fill: turned
      // cells of 10 pixels, upright ones a quarter of a pixel wide and a few
      // hundred high, and upright ones about as wide as the screen and a
      // twentieth of a pixel high, every texture's quad handed on.
      {"100 x 100 at 0.1 turned 0.5", kHuge, 100, 100, 0.1, 0.5, D3DTileFillWay::Refused},
      {"1 x 65535 at 0.25", kHuge, 1, 65535, 0.25, 0.0, D3DTileFillWay::Refused},
      {"65535 x 1 at 0.05", kHuge, 65535, 1, 0.05, 0.0, D3DTileFillWay::Refused},
      // Cells of 3 pixels, 11 million quads, and of 1 pixel, and at the
      // smallest scale the planner takes.
      {"100 x 100 at 0.0308961", kHuge, 100, 100, 0.0308961, 0.0, D3DTileFillWay::Refused},
      {"100 x 100 at 0.045 turned 0.5", kHuge, 100, 100, 0.045, 0.5, D3DTileFillWay::Refused},
      {"600 x 450 at 0.007", kHuge, 600, 450, 0.007, 0.0, D3DTileFillWay::Refused},
      {"65535 x 1 at 0.022 turned 0.5", kHuge, 65535, 1, 0.022, 0.5, D3DTileFillWay::Refused},
  };
  Start(kHuge.right, kHuge.bottom, 16, 1, 4096, 3072);
  platform::Surface* back = GetBackSurface();
  for (const Fill& f : fills) {
    SCOPED_TRACE(f.what);
    const Rect& area = f.area;
    const int graph = CreateGraphHandle(f.width, f.height, kDrawOpHalfDirect3D, 0);
    ASSERT_EQ(FillGraphSolid(graph, 255, 255, 255, 255), 0);
    ASSERT_GT(GraphTileCount(GetGraphRecord(graph)), 1);
    TileFillGrid g{};
    ASSERT_TRUE(PlanTileFill(0, 0, area.right, area.bottom, 0, 0, f.scale, f.angle, f.width, f.height, &area, &g));
    const D3DTileFillChoice choice = ChooseD3DTileFillWay(g, GetGraphRecord(graph));
    EXPECT_EQ(choice.way, f.way) << "cells " << choice.cellsCost / choice.budget << ", points "
                                 << choice.pointsCost / choice.budget << " of the one-texture fill";
    back->fill(nullptr, 0);
    SetDrawClipRect(area.left, area.top, area.right, area.bottom);
    const platform::Device3DCounters before = platform::device3DCounters(Device());
    EXPECT_EQ(G_D3D_DrawTileGraph(0, 0, area.right, area.bottom, 0, 0, f.scale, f.angle, GetGraphRecord(graph), 0),
              f.way == D3DTileFillWay::Refused ? -1 : 0);
    EndD3DScene();
    const platform::Device3DCounters after = platform::device3DCounters(Device());
    EXPECT_EQ(after.triangles > before.triangles, f.way == D3DTileFillWay::Cells);
    EXPECT_EQ(after.points - before.points, f.way == D3DTileFillWay::Points ? area.width() * area.height() : 0);
    // Every pixel of the area lit, or none, and none past it.
    int lit = 0, outside = 0;
    for (int y = 0; y < kHuge.bottom; y += 16) {
      for (int x = 0; x < kHuge.right; x += 16) {
        if (Pixel(back, x, y) == 0) continue;
        (x < area.right && y < area.bottom ? lit : outside) += 1;
      }
    }
    EXPECT_EQ(lit, f.way == D3DTileFillWay::Refused ? 0 : ((area.right + 15) / 16) * ((area.bottom + 15) / 16));
    EXPECT_EQ(outside, 0);
    DeleteGraphHandle(graph, 0);
  }
}

// A tile of the graph without a surface is left out of a fill drawn a point
// a pixel, and the tiles after it are still drawn: of a 100 x 100 graph in
// nine textures whose second has lost its surface, the pixels that show
// its texels stay black and every other pixel is lit.
TEST_F(TileFillTest, ATileWithoutASurfaceLeavesOnlyItsOwnPixelsUndrawn) {
  Start(320, 240, 16);
  const int handle = CreateGraphHandle(100, 100, kDrawOpHalfDirect3D, 0);
  ASSERT_EQ(FillGraphSolid(handle, 255, 255, 255, 255), 0);
  GraphRecord* graph = GetGraphRecord(handle);
  ASSERT_EQ(GraphTileCount(graph), 9);
  TexData* lost = GetTexData(graph->subHandles[1]);
  const int surface = lost->surface;
  lost->surface = -1;
  const Rect area{40, 30, 120, 90};
  TileFillGrid g{};
  const double scale = 0.02;
  ASSERT_TRUE(PlanTileFill(0, 0, 320, 240, 7, 3, scale, 0.3, 100, 100, &area, &g));
  // More quads than pixels: a point a pixel.
  ASSERT_GT(g.WindowCells() * 9, static_cast<double>(area.width()) * area.height());
  platform::Surface* back = GetBackSurface();
  back->fill(nullptr, 0);
  SetDrawClipRect(area.left, area.top, area.right, area.bottom);
  EXPECT_EQ(G_D3D_DrawTileGraph(0, 0, 320, 240, 7, 3, scale, 0.3, graph, 0), 0);
  EndD3DScene();
  lost->surface = surface;
  const TexVertex& first = lost->corners[0];
  const TexVertex& last = lost->corners[3];
  int wrong = 0, inLost = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      double gx, gy;
      ASSERT_TRUE(g.Locate(x, y, &gx, &gy));
      const bool showsLost = gx >= first.x && gx < last.x && gy >= first.y && gy < last.y;
      inLost += showsLost ? 1 : 0;
      wrong += (Pixel(back, x, y) != 0) == showsLost ? 1 : 0;
    }
  }
  EXPECT_GT(inLost, 0);
  EXPECT_EQ(wrong, 0);
  DeleteGraphHandle(handle, 0);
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

// A fill of a graph of nine textures whose pixel centres all fall on
// texels' left (top) edges, drawn a point a pixel: each pixel shows the
// texel whose edge its centre lies on, the one after the edge, also where
// that edge is a texture's: a 100 x 100 graph, kept in textures 64, 32 and
// 4 texels a side, at 1/128, so that a pixel is 128 texels on, over the row
// through the rectangle's centre (texel edges across) and the column
// through it (texel edges down).  The middle cell's centre lies on the
// rectangle's centre, shifted back by the offset, so the texel at the
// centre is (offset + 50) % 100 on each axis; the offsets put texture
// edges under a pixel every 25.  Along the column the texels across lie a
// hair from an edge (the quarter turn's cosine is not 0 in double): there
// either texel is taken.
TEST_F(TileFillTest, CentresOnTexelEdgesShowTheTexelAfterTheEdge) {
  Start(320, 240, 32);
  GraphImage image = Picture(100, 100, [](int x, int y) { return TexelColour(x, y); });
  const int handle = GraphOf(image);
  FreeGraphImagePixels(&image);
  GraphRecord* graph = GetGraphRecord(handle);
  ASSERT_EQ(GraphTileCount(graph), 9);
  platform::Surface* back = GetBackSurface();
  const int centreX = 160, centreY = 120;
  auto texel = [](int offset, int pixels) { return ((offset + 50 + 128 * pixels) % 100 + 100) % 100; };
  struct Line {
    const char* what;
    Rect area;
    int offsetX, offsetY;
  } lines[] = {{"row", {0, centreY, 320, centreY + 1}, 2, 3}, {"column", {centreX, 0, centreX + 1, 240}, 3, 14}};
  for (const Line& line : lines) {
    SCOPED_TRACE(line.what);
    back->fill(nullptr, 0);
    SetDrawClipRect(line.area.left, line.area.top, line.area.right, line.area.bottom);
    const platform::Device3DCounters before = platform::device3DCounters(Device());
    ASSERT_EQ(G_D3D_DrawTileGraph(0, 0, 320, 240, line.offsetX, line.offsetY, 1.0 / 128, 0.0, graph, 0), 0);
    EndD3DScene();
    const platform::Device3DCounters after = platform::device3DCounters(Device());
    EXPECT_EQ(after.triangles - before.triangles, 0);
    EXPECT_EQ(after.points - before.points, line.area.width() * line.area.height());
    int wrong = 0, textureEdges = 0;
    for (int y = line.area.top; y < line.area.bottom; ++y) {
      for (int x = line.area.left; x < line.area.right; ++x) {
        const int tx = texel(line.offsetX, x - centreX), ty = texel(line.offsetY, y - centreY);
        textureEdges += tx == 64 || tx == 96 || ty == 64 || ty == 96 ? 1 : 0;
        const uint32_t got = Pixel(back, x, y) & 0xFFFFFF;
        const bool shown = got == (TexelColour(tx, ty) & 0xFFFFFF) ||
                           (x == centreX && got == (TexelColour((tx + 99) % 100, ty) & 0xFFFFFF));
        if (!shown && wrong++ == 0) ADD_FAILURE() << x << "," << y << ": " << std::hex << got;
      }
    }
    EXPECT_GT(textureEdges, 10);
    EXPECT_EQ(wrong, 0);
  }
  DeleteGraphHandle(handle, 0);
}

// A fill of several textures drawn a point a pixel is drawn while its
// points cost no more than the one-texture fill with the most cells over the
// same area, and refused past that: a 600 x 450 graph, kept in 3 textures,
// at the smallest scale the planner takes, over 4000 x 2806 pixels (its
// points just within) and 4000 x 2807 (just past).  The sizes pin the
// measured costs of a point and of the one-texture fill's work.
TEST_F(TileFillTest, FillsAreDrawnAPointAPixelUpToTheirBoundAndRefusedPastIt) {
  constexpr int kWidth = 4000, kHeight = 2806;
  Start(kWidth, kHeight + 1, 16, 1, 4096, 3072);
  const int handle = CreateGraphHandle(600, 450, kDrawOpHalfDirect3D, 0);
  ASSERT_EQ(FillGraphSolid(handle, 255, 255, 255, 255), 0);
  ASSERT_EQ(GraphTileCount(GetGraphRecord(handle)), 3);
  platform::Surface* back = GetBackSurface();
  for (const int height : {kHeight, kHeight + 1}) {
    SCOPED_TRACE(::testing::Message() << kWidth << " x " << height);
    const Rect area{0, 0, kWidth, height};
    TileFillGrid grid{};
    double refused = 1e-6, scale = 1.0;
    while (scale / refused > 1.001) {
      const double middle = (scale + refused) / 2;
      (PlanTileFill(0, 0, kWidth, height, 0, 0, middle, 0.0, 600, 450, &area, &grid) ? scale : refused) = middle;
    }
    back->fill(nullptr, 0);
    SetDrawClipRect(area.left, area.top, area.right, area.bottom);
    const platform::Device3DCounters before = platform::device3DCounters(Device());
    const bool drawn = height == kHeight;
    EXPECT_EQ(G_D3D_DrawTileGraph(0, 0, kWidth, height, 0, 0, scale, 0.0, GetGraphRecord(handle), 0), drawn ? 0 : -1);
    EndD3DScene();
    const platform::Device3DCounters after = platform::device3DCounters(Device());
    EXPECT_EQ(after.triangles - before.triangles, 0);
    EXPECT_EQ(after.points - before.points, drawn ? int64_t{kWidth} * height : 0);
    int lit = 0;
    for (int y = 0; y < height; y += 16) {
      for (int x = 0; x < kWidth; x += 16) lit += Pixel(back, x, y) != 0 ? 1 : 0;
    }
    EXPECT_EQ(lit, drawn ? ((kWidth + 15) / 16) * ((height + 15) / 16) : 0);
  }
  DeleteGraphHandle(handle, 0);
}

}  // namespace
