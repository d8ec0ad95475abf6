// Untextured shapes through the device: the shape colour, lines cut along
// their slope (vertical and horizontal ones without a division by 0),
// outlines, triangles, single points on the window front, circles and
// ellipses with their rows and point blocks, the hand-over to the DirectDraw
// twins and the refusals.
#include <climits>
#include <set>
#include <vector>
#include <utility>

#include "d3d_fixture.h"
#include "engine/graphics/software_draw/ddraw_lists.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/surface_table.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen_color.h"
#include "platform/shapes/ellipse_figures.h"
#include "engine/graphics/software_draw/software_shapes.h"
#include "engine/system/message_pump.h"
#include "support/lit_pixels.h"

namespace {

using Pixels = testsupport::LitPixels;

class ShapesTest : public Direct3DTest {
 protected:
  void SetUp() override {
    Direct3DTest::SetUp();
    Start(320, 240, 32);
    white_ = MakeScreenColor(255, 255, 255);
  }
  // The pixels lit on the back screen after the scene ends, then cleared.
  static Pixels Lit() {
    EndD3DScene();
    return testsupport::TakeLitPixels(GetBackSurface(), 0xFFFFFF);
  }
  static int DrawsOf(const std::string& prefix) {
    int n = 0;
    for (const std::string& c : Calls()) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  int white_ = 0;
};

TEST_F(ShapesTest, TheShapeColourTakesTheModulationAndTheBlendStrength) {
  DrawScreenState* s = GetDrawScreenState();
  struct Case {
    uint32_t modulate;
    int mode, param;
    uint32_t expected;
  } cases[] = {
      {0xFFFFFFFF, BlendNone, 0, 0xFFFFFFFF},
      {0xFFFFFFFF, BlendAlpha, 128, 0x80FFFFFF},
      {0xFF808080, BlendNone, 0, 0xFF808080},
  };
  for (const Case& k : cases) {
    s->modulateColor = k.modulate;
    s->blendMode = k.mode;
    s->blendParam = k.param;
    EXPECT_EQ(D3DShapeColor(white_), k.expected) << &k - cases;
  }
  s->modulateColor = kModulateNone;
  s->blendMode = BlendNone;
}

TEST_F(ShapesTest, LinesAreCutAlongTheirSlopeAndOutlinesCloseTheirCorners) {
  SetDrawClipRect(0, 0, 100, 100);
  auto line = [](int from, int count, int dx, int dy, int x0, int y0) {
    Pixels p;
    for (int k = from; k < count; ++k) p.emplace(x0 + k * dx, y0 + k * dy);
    return p;
  };
  struct Case {
    int x1, y1, x2, y2;
    Pixels expected;
  } cases[] = {
      {-50, 0, 50, 100, line(0, 50, 1, 1, 0, 50)},  // (0, 50) to (50, 100)
      {10, 10, 0, 0, line(0, 10, 1, 1, 0, 0)},      // from (0, 0) to (10, 10)
      {5, 5, 5, 5, {}},
      {-10, -10, 110, 110, line(0, 100, 1, 1, 0, 0)},  // crosses the whole area
      {5, -10, 5, 50, line(0, 50, 0, 1, 5, 0)},        // vertical: cut in y only
      {-10, 7, 50, 7, line(0, 50, 1, 0, 0, 7)},        // horizontal: cut in x only
      {100, 0, 100, 50, {}},                           // on the right edge
  };
  for (const Case& k : cases) {
    EXPECT_EQ(G_D3D_DrawLine(k.x1, k.y1, k.x2, k.y2, white_), 0);
    EXPECT_EQ(Lit(), k.expected) << &k - cases;
  }

  EXPECT_EQ(G_D3D_DrawRectOutline(0, 0, 10, 5, white_), 0);
  Pixels outline;
  for (int x = 0; x < 10; ++x) outline.insert({{x, 0}, {x, 4}});
  for (int y = 0; y < 5; ++y) outline.insert({{0, y}, {9, y}});
  EXPECT_EQ(Lit(), outline);
}

TEST_F(ShapesTest, TrianglesRunClockwiseAndPointsLandOnTheWindowFront) {
  SetBackfaceCulling(1);
  // Given counter-clockwise, sent clockwise: filled it is not culled.
  EXPECT_EQ(G_D3D_DrawTriangleShape(10, 10, 10, 30, 30, 10, white_, 1), 0);
  EXPECT_EQ(Lit().count({12, 12}), 1u);
  Follow();
  EXPECT_EQ(G_D3D_DrawTriangleShape(10, 10, 30, 10, 10, 30, white_, 0), 0);
  EXPECT_EQ(Calls().back(), "draw lineStrip 0x44 4");
  const Pixels outline = Lit();
  EXPECT_TRUE(outline.count({10, 10}) && outline.count({29, 10}) && outline.count({10, 29}));
  EXPECT_EQ(outline.count({12, 12}), 0u);

  SetDrawTarget(kFrontScreen);
  SetDrawClipRect(0, 0, 320, 240);
  Rect client;
  GetClientScreenRect(&client);
  EXPECT_EQ(G_D3D_DestPixel(3, 4, white_), 0);
  EXPECT_EQ(Pixel(GetPrimarySurface(), client.left + 3, client.top + 4) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ShapesTest, CirclesPlotTheirStepsAndFillEachRowOnce) {
  const int cx = 50, cy = 50;
  Follow();
  EXPECT_EQ(G_D3D_DrawCircle(cx, cy, 3, white_, 0), 0);
  EXPECT_EQ(platform::device3DCounters(Device()).points, 20);  // (+-2, +-2) twice each
  Pixels ring;
  for (auto [x, y] : {std::pair{3, 0}, {0, 3}, {3, 1}, {1, 3}, {2, 2}})
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) ring.emplace(cx + sx * x, cy + sy * y);
  EXPECT_EQ(Lit(), ring);

  Follow();
  EXPECT_EQ(G_D3D_DrawCircle(cx, cy, 3, white_, 1), 0);
  EXPECT_EQ(DrawsOf("draw lineList"), 7);
  Pixels disc;
  const int halfWidth[] = {3, 3, 2, 1};
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -halfWidth[std::abs(dy)]; dx <= halfWidth[std::abs(dy)]; ++dx) disc.emplace(cx + dx, cy + dy);
  EXPECT_EQ(Lit(), disc);

  // Radius 0: the centre four times, or one line of one pixel.
  const int pointsBefore = platform::device3DCounters(Device()).points;
  G_D3D_DrawCircle(cx, cy, 0, white_, 0);
  EXPECT_EQ(platform::device3DCounters(Device()).points - pointsBefore, 4);
  EXPECT_EQ(Lit(), (Pixels{{cx, cy}}));
  G_D3D_DrawCircle(cx, cy, 0, white_, 1);
  EXPECT_EQ(Lit(), (Pixels{{cx, cy}}));

  // Cut by the draw area: the rows start on its left edge and end one short
  // of its last column.
  G_D3D_DrawCircle(cx, cy, 5, white_, 1);
  const Pixels whole = Lit();
  struct Cut {
    Rect area;
    int first, last;  // the columns kept
  } cuts[] = {{{48, 0, 320, 240}, 48, cx + 5}, {{0, 0, 53, 240}, cx - 5, 51}};
  for (const Cut& c : cuts) {
    SetDrawClipRect(c.area.left, c.area.top, c.area.right, c.area.bottom);
    G_D3D_DrawCircle(cx, cy, 5, white_, 1);
    Pixels kept;
    for (auto [x, y] : whole)
      if (x >= c.first && x <= c.last) kept.emplace(x, y);
    EXPECT_EQ(Lit(), kept) << c.area.left << "-" << c.area.right;
    EXPECT_TRUE(kept.count({c.first, cy}) && kept.count({c.last, cy}));
  }
  SetDrawClipRect(0, 0, 320, 240);

  // Outline points go in blocks of 40.
  Follow();
  G_D3D_DrawCircle(100, 100, 30, white_, 0);
  const int blocks = DrawsOf("draw pointList 0x44 40");
  EXPECT_GT(blocks, 1);
  EXPECT_EQ(DrawsOf("draw pointList"), blocks + 1);
  Lit();
}

// Radii past 2^24, up to the limits of int, on circles that pass through
// the draw area, cover it or miss it: the device is given what the
// DirectDraw twin draws (the Direct3D rows stop one short of the area's
// last column, which these compare without).
TEST_F(ShapesTest, LargeRadiiDrawWhatTheDirectDrawTwinDraws) {
  SetDrawClipRect(100, 80, 200, 160);
  const int r24 = (1 << 24) + 1, r30 = 1 << 30;
  struct Case {
    int x, y, r;
    bool shown;
  } cases[] = {
      {150, 100 + r24, r24, true},          // the top of the circle
      {180 - r30, 120, r30, true},          // its right side
      {150, 140 - INT_MAX, INT_MAX, true},  // its bottom
      {180 - INT_MAX, 120, INT_MAX, true},  // its right side
      {r30, r30, 1518500080, true},         // across the area's top-left corner, through (130, 110)
      {150, 120, 1 << 25, false},           // round the whole area
      {150, 120, INT_MIN, false},           // a negative radius
      {INT_MIN, INT_MIN, INT_MAX, false},   // far away
  };
  auto withoutLastColumn = [](Pixels p) {
    std::erase_if(p, [](const std::pair<int, int>& at) { return at.first == 199; });
    return p;
  };
  for (const Case& c : cases) {
    for (int fill : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " r " << c.r << " fill " << fill);
      ASSERT_EQ(G_D3D_DrawCircle(c.x, c.y, c.r, white_, fill), 0);
      const Pixels device = Lit();
      ASSERT_EQ(G_DDraw_DrawCircle(c.x, c.y, c.r, white_, fill), 0);
      const Pixels twin = Lit();
      EXPECT_EQ(fill != 0 ? withoutLastColumn(device) : device, fill != 0 ? withoutLastColumn(twin) : twin);
      // Round the whole area, the filled circle covers it.
      EXPECT_EQ(!twin.empty(), c.shown || (fill != 0 && c.r == 1 << 25));
    }
  }
  SetDrawClipRect(0, 0, 320, 240);
}

// The ellipse stepped one step at a time, as the figures' text gives it
// (every step that only feeds the accumulator taken on its own).
class PlainEllipseSteps {
 public:
  PlainEllipseSteps(int64_t rx, int64_t ry)
      : rx_(rx), ry_(ry), x_(rx), d1_(3 - 2 * rx), d2_(3 - 4 * rx), t_(rx >= ry ? rx * rx / ry : ry * ry / rx) {}
  int64_t x() const { return x_; }
  int64_t y() const { return y_; }
  // Whether the step moved x, and whether it moved y.
  std::pair<bool, bool> step() {
    const int64_t x0 = x_, y0 = y_;
    if (rx_ >= ry_) {
      if (d1_ < 0) {
        feed(ry_, &y_, +1);
        d1_ += 4 * y_ + 2;
        d2_ += 4 * y_;
      } else if (d2_ < 0) {
        --x_;
        feed(ry_, &y_, +1);
        d1_ += 2 + 4 * (y_ - x_);
        d2_ += 2 + 4 * (y_ - x_);
      } else {
        --x_;
        d1_ -= 4 * x_;
        d2_ += 2 - 4 * x_;
      }
    } else {
      if (d1_ < 0) {
        ++y_;
        d1_ += 4 * y_ + 2;
        d2_ += 4 * y_;
      } else if (d2_ < 0) {
        feed(rx_, &x_, -1);
        ++y_;
        d1_ += 2 + 4 * (y_ - x_);
        d2_ += 2 + 4 * (y_ - x_);
      } else {
        feed(rx_, &x_, -1);
        d1_ -= 4 * x_;
        d2_ += 2 - 4 * x_;
      }
    }
    return {x_ != x0, y_ != y0};
  }

 private:
  void feed(int64_t radius, int64_t* v, int by) {
    acc_ += radius;
    if (acc_ >= t_) {
      *v += by;
      acc_ -= t_;
    }
  }
  int64_t rx_, ry_, x_, y_ = 0, acc_ = 0, d1_, d2_, t_;
};

// The pixels of an ellipse by plain stepping: its points inside the
// inclusive clip box, its rows filled once each from the box's left up to
// one short of its right.
Pixels PlainEllipse(int cx, int cy, int rx, int ry, bool fill, const Rect& area) {
  const int cl = area.left, ct = area.top, cr = area.right - 1, cb = area.bottom - 1;
  Pixels p;
  std::set<int> rows;
  auto plot = [&](int64_t x, int64_t y) {
    if (x >= cl && x <= cr && y >= ct && y <= cb) p.emplace(x, y);
  };
  auto span = [&](int64_t row, int64_t xa, int64_t xb) {
    if (xb < cl || xa > cr || row < ct || row > cb || !rows.insert(static_cast<int>(row)).second) return;
    for (int64_t x = std::max<int64_t>(xa, cl); x <= std::min<int64_t>(xb, cr - 1); ++x) p.emplace(x, row);
  };
  PlainEllipseSteps e(rx, ry);
  if (fill) {
    span(cy, cx - rx, cx + rx);
    for (auto moved = e.step(); e.x() > 0; moved = e.step()) {
      if (moved.second && cx + e.x() >= cl) {
        span(cy + e.y(), cx - e.x(), cx + e.x());
        span(cy - e.y(), cx - e.x(), cx + e.x());
      }
    }
    span(cy - e.y(), cx - e.x(), cx + e.x());
  } else {
    plot(cx - rx, cy);
    plot(cx + rx, cy);
    for (auto moved = e.step(); e.x() > 0; moved = e.step()) {
      if (moved.first || moved.second) {
        for (int sy : {1, -1})
          for (int sx : {-1, 1}) plot(cx + sx * e.x(), cy + sy * e.y());
      }
    }
    plot(cx + e.x(), cy - e.y());
    plot(cx - e.x(), cy + e.y());
  }
  return p;
}

TEST_F(ShapesTest, EllipsesLightThePixelsOfPlainStepping) {
  std::vector<std::pair<int, int>> radii = {{40, 1}, {1, 40}, {25, 2}, {2, 25}, {31, 29}, {29, 31}};
  for (int rx : {1, 2, 3, 5, 8, 13})
    for (int ry : {1, 2, 3, 5, 8, 13}) radii.emplace_back(rx, ry);
  // The whole screen, a box that cuts each side of the figures, one whose
  // left edge lies right of their centre, and one that cuts them far above
  // and close below.
  const Rect areas[] = {{0, 0, 320, 240}, {52, 47, 66, 55}, {62, 44, 300, 240}, {30, 41, 90, 53}};
  for (const Rect& area : areas) {
    SetDrawClipRect(area.left, area.top, area.right, area.bottom);
    for (auto [rx, ry] : radii) {
      for (int fill : {0, 1}) {
        ASSERT_EQ(G_D3D_DrawOval(60, 50, rx, ry, white_, fill), 0);
        ASSERT_EQ(Lit(), PlainEllipse(60, 50, rx, ry, fill != 0, area))
            << rx << "x" << ry << (fill ? " filled" : "") << " in " << area.left << "," << area.top;
      }
    }
  }
}

// Both halves take the same radii; the flattest the scans allow take no
// time (plain stepping would take a billion steps).
TEST_F(ShapesTest, EllipsesTakeTheRadiiTheSoftwareRendererTakes) {
  const std::pair<int, int> radii[] = {{46340, 46340}, {46341, 5}, {5, -46341}, {46340, 1},  {1, 46340},
                                       {32768, 1},     {1, 32768}, {2, 46340},  {INT_MIN, 3}};
  for (auto [rx, ry] : radii) {
    for (int fill : {0, 1}) {
      const int software = G_DDraw_DrawOval(60, 50, rx, ry, white_, fill);
      EXPECT_EQ(G_D3D_DrawOval(60, 50, rx, ry, white_, fill), software) << rx << "x" << ry;
    }
  }
  EXPECT_EQ(G_D3D_DrawOval(60, 50, 46341, 5, white_, 0), -1);
  EXPECT_EQ(G_D3D_DrawOval(60, 50, 1, 32768, white_, 0), 0);
  Lit();
}

// A scan that counts its steps.
template <class Scan>
struct Counted : Scan {
  using Scan::Scan;
  int64_t steps = 0;
  int Step() {
    ++steps;
    return Scan::Step();
  }
};

TEST(EllipseFigures, TakeAboutAStepPerRowAndColumn) {
  const std::pair<int64_t, int64_t> radii[] = {{1, 32768}, {32768, 1},     {2, 46340},
                                               {46340, 2}, {46340, 46340}, {7, 500}};
  const ellipsefigure::Clip everywhere{INT64_MIN, INT64_MIN, INT64_MAX};
  for (auto [rx, ry] : radii) {
    auto count = [&](auto scan, bool fill) {
      if (fill) {
        ellipsefigure::Filled(scan, 0, 0, everywhere, [](int64_t, int64_t, int64_t) {});
      } else {
        ellipsefigure::Outline(scan, 0, 0, everywhere, [](int64_t, int64_t) {});
      }
      return scan.steps;
    };
    for (bool fill : {false, true}) {
      const int64_t steps =
          rx < ry ? count(Counted<ellipsescan::Tall>(rx, ry), fill) : count(Counted<ellipsescan::Wide>(rx, ry), fill);
      EXPECT_LE(steps, 2 * (rx + ry)) << rx << "x" << ry << (fill ? " filled" : "");
    }
  }
}

TEST_F(ShapesTest, PointListsTakeTheirOwnColoursInBlocksOf1000) {
  Follow();
  std::vector<PointRecord> points(1001, PointRecord{7, 8, 0x00FF8000u, 0x1FF});
  points[1000] = PointRecord{9, 8, 0x000000FFu, 255};
  EXPECT_EQ(G_D3D_DrawPixel(points.data(), 1001), 0);
  EXPECT_EQ(DrawsOf("draw pointList 0x44"), 2);
  EXPECT_EQ(DrawsOf("draw pointList 0x44 1000"), 1);
  EndD3DScene();
  EXPECT_EQ(Pixel(GetBackSurface(), 7, 8) & 0xFFFFFF, 0xFF8000u);
  EXPECT_EQ(Pixel(GetBackSurface(), 9, 8) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(G_D3D_DrawPixel(points.data(), 0), 0);
}

TEST_F(ShapesTest, LineListsTakeTheirOwnColoursInBlocksOf500Lines) {
  Follow();
  std::vector<LineRecord> lines(501, LineRecord{10, 20, 30, 20, 0x0000FF00u, 255});
  lines[500] = LineRecord{10, 22, 10, 32, 0x00FF0000u, 255};
  EXPECT_EQ(G_D3D_DrawLineList(lines.data(), 501), 0);
  EXPECT_EQ(DrawsOf("draw lineList 0x44"), 2);
  EXPECT_EQ(DrawsOf("draw lineList 0x44 1000"), 1);
  EXPECT_EQ(DrawsOf("draw lineList 0x44 2"), 1);
  EndD3DScene();
  EXPECT_EQ(Pixel(GetBackSurface(), 29, 20) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(Pixel(GetBackSurface(), 30, 20) & 0xFFFFFF, 0u);  // the end point is left out
  EXPECT_EQ(Pixel(GetBackSurface(), 10, 31) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(G_D3D_DrawLineList(lines.data(), -1), 0);
  EXPECT_EQ(G_D3D_DrawLineList(nullptr, 3), 0);
}

TEST_F(ShapesTest, EllipsesReachTheirRadiiAndZeroOrHugeRadiiAreRefused) {
  struct Case {
    int rx, ry;
  } cases[] = {{20, 10}, {10, 20}, {-20, 10}};
  for (const Case& k : cases) {
    for (int fill : {0, 1}) {
      Follow();
      EXPECT_EQ(G_D3D_DrawOval(100, 100, k.rx, k.ry, white_, fill), 0);
      const Pixels p = Lit();
      int left = 1000, right = -1000, top = 1000, bottom = -1000;
      for (auto [x, y] : p) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
      const int rx = std::abs(k.rx);
      EXPECT_EQ(left, 100 - rx) << k.rx << " " << fill;
      EXPECT_EQ(right, 100 + rx) << k.rx << " " << fill;
      EXPECT_EQ(top, 100 - k.ry) << k.rx << " " << fill;
      EXPECT_EQ(bottom, 100 + k.ry) << k.rx << " " << fill;
      if (fill != 0) {
        // One line per row, never two.
        std::set<int> rows;
        for (auto [x, y] : p) rows.insert(y);
        EXPECT_EQ(DrawsOf("draw lineList"), static_cast<int>(rows.size()));
      }
    }
  }
  EXPECT_EQ(G_D3D_DrawOval(10, 10, 0, 5, white_, 1), -1);
  EXPECT_EQ(G_D3D_DrawOval(10, 10, 5, -(1 << 24) - 1, white_, 0), -1);

  // On a system-memory target the twins answer, and a zero radius is
  // refused before them.
  DrawOpTable table = DrawOps(kDrawOpHalfDirectDraw);
  const DrawOpTable saved = table;
  table.DrawLine = [](int, int, int, int, int) { return 71; };
  table.DrawRectOutline = [](int, int, int, int, int) { return 72; };
  table.DrawCircle = [](int, int, int, int, int) { return 73; };
  table.DrawOval = [](int, int, int, int, int, int) { return 74; };
  table.DrawTriangleShape = [](int, int, int, int, int, int, int, int) { return 75; };
  table.DestPixel = [](int, int, int) { return 76; };
  table.DrawPixel = [](const PointRecord*, int) { return 77; };
  table.DrawLineList = [](const LineRecord*, int) { return 78; };
  table.DrawFillBox = [](int, int, int, int, int) { return 79; };
  InstallDrawOpTable(kDrawOpHalfDirectDraw, table);
  Direct3D().softwareTarget = 1;
  EXPECT_EQ(G_D3D_DrawLine(0, 0, 5, 5, white_), 71);
  EXPECT_EQ(G_D3D_DrawRectOutline(0, 0, 5, 5, white_), 72);
  EXPECT_EQ(G_D3D_DrawCircle(9, 9, 0, white_, 1), 73);
  EXPECT_EQ(G_D3D_DrawOval(9, 9, 3, 2, white_, 1), 74);
  EXPECT_EQ(G_D3D_DrawOval(9, 9, 3, 0, white_, 1), -1);
  EXPECT_EQ(G_D3D_DrawTriangleShape(0, 0, 5, 0, 0, 5, white_, 1), 75);
  EXPECT_EQ(G_D3D_DestPixel(1, 1, white_), 76);
  const PointRecord point{1, 1, 0, 255};
  EXPECT_EQ(G_D3D_DrawPixel(&point, 1), 77);
  const LineRecord line{1, 1, 5, 5, 0, 255};
  EXPECT_EQ(G_D3D_DrawLineList(&line, 1), 78);
  EXPECT_EQ(G_D3D_DrawFillBox(0, 0, 5, 5, white_), 79);
  Direct3D().softwareTarget = 0;
  InstallDrawOpTable(kDrawOpHalfDirectDraw, saved);
}

// On a graph in system memory the shapes land in the graph's surface,
// drawn by the DirectDraw twins, and the device draws nothing.
TEST_F(ShapesTest, ShapesOnASystemMemoryGraphAreDrawnByTheTwins) {
  SetSystemMemoryFlag(1);
  const int graph = CreateGraphHandle(20, 20, 0, 0);
  SetSystemMemoryFlag(0);
  ASSERT_EQ(SetDrawTarget(graph), 0);
  ASSERT_EQ(Direct3D().softwareTarget, 1);
  const BmpData* piece = GetBmpData(GetGraphRecord(graph)->subHandles[0]);
  platform::Surface* surface = GetSurfaceRecord(piece->surface)->surface;
  auto at = [&](int x, int y) { return Pixel(surface, piece->surfaceX + x, piece->surfaceY + y) & 0xFFFFFF; };
  Follow();
  EXPECT_EQ(G_D3D_DrawFillBox(2, 2, 5, 5, white_), 0);
  EXPECT_EQ(G_D3D_DrawLine(0, 10, 8, 10, white_), 0);
  const LineRecord line{0, 12, 8, 12, static_cast<uint32_t>(white_), 255};
  EXPECT_EQ(G_D3D_DrawLineList(&line, 1), 0);
  EXPECT_EQ(Draws(), 0);
  EXPECT_EQ(Current().batch.count, 0);
  EXPECT_EQ(at(2, 2), 0xFFFFFFu);
  EXPECT_EQ(at(4, 4), 0xFFFFFFu);
  EXPECT_EQ(at(5, 5), 0u);
  EXPECT_EQ(at(7, 10), 0xFFFFFFu);
  EXPECT_EQ(at(7, 12), 0xFFFFFFu);
  EXPECT_EQ(at(8, 12), 0u);
  SetDrawTarget(kBackScreen);
}

}  // namespace

namespace {

// Record colours read through a 5:6:5 screen.
class RecordColourTest : public Direct3DTest {};

// Lines inside the draw area drawn through the device and through the
// DirectDraw twins into the same 16-bit back screen light the same pixels.
// (A line cut by the area is stepped afresh from its cut point by the twins
// and scissored pixel by pixel by the device, so those may differ.)
TEST_F(RecordColourTest, LinesAndOutlinesMatchTheSoftwareTwins) {
  Start(320, 240, 16);
  SetDrawClipRect(20, 10, 300, 200);
  const int white = MakeScreenColor(255, 255, 255);
  auto lit = [] {
    EndD3DScene();
    return testsupport::TakeLitPixels(GetBackSurface());
  };
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {
      {30, 20, 90, 41},  {90, 41, 30, 20},   {50, 15, 61, 150},    {61, 150, 50, 15}, {40, 60, 140, 60},
      {70, 30, 70, 120}, {25, 180, 120, 12}, {100, 100, 101, 190}, {33, 33, 34, 34},  {200, 50, 120, 51},
  };
  for (const Case& k : cases) {
    // The device's line and outline take their ends in order first: the
    // twins get them in that order.
    const bool swap = k.x1 > k.x2 || k.y1 > k.y2;
    const Case o = swap ? Case{k.x2, k.y2, k.x1, k.y1} : k;
    EXPECT_EQ(G_D3D_DrawLine(k.x1, k.y1, k.x2, k.y2, white), 0);
    const auto device = lit();
    EXPECT_EQ(G_DDraw_DrawLine(o.x1, o.y1, o.x2, o.y2, white), 0);
    EXPECT_EQ(device, lit()) << "line " << &k - cases;

    // Outlines of rectangles that are not empty (empty ones are drawn by
    // each half's own corner rules).
    if (o.x1 < o.x2 && o.y1 < o.y2) {
      EXPECT_EQ(G_D3D_DrawRectOutline(k.x1, k.y1, k.x2, k.y2, white), 0);
      const auto outline = lit();
      EXPECT_EQ(G_DDraw_DrawRectOutline(o.x1, o.y1, o.x2, o.y2, white), 0);
      EXPECT_EQ(outline, lit()) << "outline " << &k - cases;
    }

    const LineRecord line{k.x1, k.y1, k.x2, k.y2, 0xFFFFu, 255};
    EXPECT_EQ(G_D3D_DrawLineList(&line, 1), 0);
    const auto list = lit();
    EXPECT_FALSE(list.empty());
    EXPECT_EQ(G_DDraw_DrawLineList(&line, 1), 0);
    EXPECT_EQ(list, lit()) << "list " << &k - cases;
  }
}

TEST_F(RecordColourTest, ChannelsWidenFromTheScreensLayout) {
  Start(320, 240, 16);
  ASSERT_EQ(GetScreenPixelFormat()->greenWidth, 6);
  EXPECT_EQ(D3DRecordColor(0xF800, 255), 0xFFFF0000u);
  EXPECT_EQ(D3DRecordColor(0, 255), 0xFF000000u);
  EXPECT_EQ(D3DRecordColor(16u << 11, 0x180), 0x80840000u);  // red 16 of 31 is 132
}

}  // namespace
