// The software shapes on a started engine.  The figures are counted: a
// 32-bit target read in place, BlendAdd of colour 2 at p = 255 adds 1 to
// blue at every visit, so each pixel's blue is how often it was written.
// They are checked against slow transcriptions of the scans, against the
// worked examples, and for their properties; then clipping, extremes, the
// blend-read copy, the box's fills and the refusals.
#include "engine/graphics/software_draw/software_shapes.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../ddraw/ddraw_fixture.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/software/circle_testing.h"
#include "engine/graphics/software/flat_kernels.h"
#include "engine/graphics/software/line_walker.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "platform/window.h"
#include "platform/host.h"

namespace {

DrawScreenState& State() { return GraphicsManager().drawScreen; }

// How often each pixel was written, gathered in any order and compared in
// pixel order (plain vectors: the big loops below stay quick in the
// sanitizer build).
class Visits {
 public:
  using Cell = std::pair<std::pair<int, int>, int>;
  Visits() = default;
  Visits(std::initializer_list<Cell> cells) {
    for (const Cell& c : cells) Add(c.first, c.second);
  }
  // Cells added in row order need no sorting.
  void Add(std::pair<int, int> p, int n = 1) {
    if (!cells_.empty() && !Less(cells_.back(), Cell{p, n})) sorted_ = false;
    cells_.push_back({p, n});
  }
  size_t count(std::pair<int, int> p) const {
    Sort();
    auto it = std::lower_bound(cells_.begin(), cells_.end(), Cell{p, INT_MIN}, Less);
    return it != cells_.end() && it->first == p ? 1 : 0;
  }
  size_t size() const { return Sort(), cells_.size(); }
  std::vector<Cell>::const_iterator begin() const { return Sort(), cells_.cbegin(); }
  std::vector<Cell>::const_iterator end() const { return Sort(), cells_.cend(); }
  bool operator==(const Visits& o) const { return Sort(), o.Sort(), cells_ == o.cells_; }

 private:
  void Sort() const {
    if (sorted_) return;
    std::sort(cells_.begin(), cells_.end(), Less);
    std::vector<Cell> merged;
    for (const Cell& c : cells_) {
      if (!merged.empty() && merged.back().first == c.first) {
        merged.back().second += c.second;
      } else {
        merged.push_back(c);
      }
    }
    cells_ = std::move(merged);
    sorted_ = true;
  }
  static bool Less(const Cell& a, const Cell& b) {
    return a.first.second != b.first.second ? a.first.second < b.first.second : a.first.first < b.first.first;
  }
  mutable std::vector<Cell> cells_;
  mutable bool sorted_ = true;
};

// ---------------------------------------------------------------------------
// Slow transcriptions of the scans, on plain ints, recording every visit.

// Counts visits on a grid around (cx, cy), `across` columns and `down` rows
// each way.
struct Recorder {
  Recorder(int cx, int cy, int across, int down)
      : x0(cx - across), y0(cy - down), width(2 * across + 1), height(2 * down + 1) {
    grid.assign(static_cast<size_t>(width * height), 0);
  }
  void Point(int x, int y) {
    ASSERT_TRUE(x >= x0 && x < x0 + width && y >= y0 && y < y0 + height);
    ++grid[static_cast<size_t>((y - y0) * width + (x - x0))];
  }
  void Span(int row, int x1, int x2) {
    if (!rowDone.insert(row).second) return;
    for (int x = x1; x <= x2; ++x) Point(x, row);
  }
  Visits visits() const {
    Visits v;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (int n = grid[static_cast<size_t>(y * width + x)]; n != 0) v.Add({x0 + x, y0 + y}, n);
    return v;
  }
  int x0, y0, width, height;
  std::vector<int> grid;
  std::set<int> rowDone;
};

Visits CircleReference(int x, int y, int r, bool fill) {
  Recorder rec(x, y, std::abs(r) + 1, std::abs(r) + 1);
  int d = 3 - 2 * r, dy = r, dx;
  if (!fill) {
    rec.Point(x - r, y);
    rec.Point(x + r, y);
    rec.Point(x, y + r);
    rec.Point(x, y - r);
    if (d >= 0) {
      dy = r - 1;
      d -= 4 * dy;
    }
    d += 6;
    dx = 1;
    while (dy >= dx) {
      for (auto [px, py] : std::vector<std::pair<int, int>>{{x - dy, y + dx},
                                                            {x + dy, y + dx},
                                                            {x - dy, y - dx},
                                                            {x + dy, y - dx},
                                                            {x - dx, y + dy},
                                                            {x + dx, y + dy},
                                                            {x - dx, y - dy},
                                                            {x + dx, y - dy}})
        rec.Point(px, py);
      if (d >= 0) {
        dy -= 1;
        d -= 4 * dy;
      }
      d += 4 * dx + 6;
      dx += 1;
    }
    return rec.visits();
  }
  rec.Span(y, x - r, x + r);
  if (d >= 0) {
    rec.Span(y + r, x, x);
    rec.Span(y - r, x, x);
    dy = r - 1;
    d -= 4 * dy;
  }
  d += 6;
  dx = 1;
  while (dy >= dx) {
    rec.Span(y + dx, x - dy, x + dy);
    rec.Span(y - dx, x - dy, x + dy);
    if (d >= 0) {
      rec.Span(y + dy, x - dx, x + dx);
      rec.Span(y - dy, x - dx, x + dx);
      dy -= 1;
      d -= 4 * dy;
    }
    d += 4 * dx + 6;
    dx += 1;
  }
  return rec.visits();
}

// The visits of a line stepped without any cut.
Visits LineReference(int x1, int y1, int x2, int y2) {
  Visits v;
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1), sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
  int n = std::max(dx, dy), sum = 0, x = x1, y = y1;
  for (int k = 0; k < n; ++k) {
    v.Add({x, y});
    if (dx >= dy) {
      x += sx;
      sum += dy;
      if (sum >= dx) sum -= dx, y += sy;
    } else {
      y += sy;
      sum += dx;
      if (sum >= dy) sum -= dy, x += sx;
    }
  }
  return v;
}

// The four figures of the ellipse, each step written out as its text says.
Visits OvalReference(int cx, int cy, int rx, int ry, bool fill) {
  Recorder rec(cx, cy, rx + 1, 2 * ry + 2);
  const bool tall = rx < ry;
  int W = rx, H = 0, A = 0, D1 = 3 - 2 * rx, D2 = 3 - 4 * rx;
  const int S = tall ? (ry * ry) / rx : (rx * rx) / ry;
  bool movedW = false, movedH = false;
  auto step = [&] {
    movedW = movedH = false;
    if (tall) {
      if (D1 < 0) {
        H = H + 1;
        movedH = true;
        D2 = D2 + 4 * H;
        D1 = D1 + 4 * H + 2;
      } else if (D2 >= 0) {
        A = A + rx;
        if (A >= S) {
          W = W - 1;
          A = A - S;
          movedW = true;
        }
        D1 = D1 - 4 * W;
        D2 = D2 + 2 - 4 * W;
      } else {
        A = A + rx;
        if (A >= S) {
          W = W - 1;
          A = A - S;
          movedW = true;
        }
        H = H + 1;
        movedH = true;
        D1 = D1 + 4 * (H - W) + 2;
        D2 = D2 + 4 * (H - W) + 2;
      }
      return;
    }
    auto rowChance = [&] {
      A = A + ry;
      if (A >= S) {
        A = A - S;
        H = H + 1;
        movedH = true;
      }
    };
    if (D1 < 0) {
      rowChance();
      D1 = D1 + 4 * H + 2;
      D2 = D2 + 4 * H;
    } else if (D2 >= 0) {
      W = W - 1;
      movedW = true;
      D1 = D1 - 4 * W;
      D2 = D2 + 2 - 4 * W;
    } else {
      W = W - 1;
      movedW = true;
      rowChance();
      D1 = D1 + 4 * (H - W) + 2;
      D2 = D2 + 4 * (H - W) + 2;
    }
  };
  if (fill) {
    rec.Span(cy, cx - W, cx + W);
    step();
    while (W > 0) {
      if (movedH) {
        rec.Span(cy + H, cx - W, cx + W);
        rec.Span(cy - H, cx - W, cx + W);
      }
      step();
    }
    // The last row pair, lower row first (a flat figure's step reaches both).
    rec.Span(cy + H, cx - W, cx + W);
    rec.Span(cy - H, cx - W, cx + W);
    return rec.visits();
  }
  rec.Point(cx - rx, cy);
  rec.Point(cx + rx, cy);
  step();
  while (W > 0) {
    if (movedW || movedH) {
      rec.Point(cx - W, cy + H);
      rec.Point(cx + W, cy + H);
      rec.Point(cx - W, cy - H);
      rec.Point(cx + W, cy - H);
    }
    step();
  }
  rec.Point(cx + W, cy - H);
  rec.Point(cx - W, cy + H);
  return rec.visits();
}

// ---------------------------------------------------------------------------

constexpr int kWidth = 320, kHeight = 240;
constexpr int kCx = 160, kCy = 120;

class ShapesTest : public DirectDrawTest {
 protected:
  void StartAt(int bits) {
    Start(kWidth, kHeight, bits, 0, kWidth, kHeight, bits);
    SetDrawTarget(kBackScreen);
    target_ = GetDrawTargetSurface();
    target_->fill(nullptr, 0);
  }
  // The visit counter: a 32-bit target read in place, each visit adds 1.
  void StartCounting() {
    StartAt(32);
    SetBlendMode(BlendAdd, 255);
    State().targetInVideoMemory = 0;
  }
  static constexpr int kCountColor = 2;

  // The visits in the box around (cx, cy), read back and cleared.
  Visits Take(int cx, int cy, int rx, int ry) {
    Visits v;
    for (int y = std::max(0, cy - ry); y <= std::min(kHeight - 1, cy + ry); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(target_->rowPointer(y));
      for (int x = std::max(0, cx - rx); x <= std::min(kWidth - 1, cx + rx); ++x) {
        if (row[x] != 0) {
          v.Add({x, y}, static_cast<int>(row[x] & 0xFF));
          row[x] = 0;
        }
      }
    }
    return v;
  }
  // Nothing at all is left on the target.
  bool Clean() {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (Pixel(target_, x, y) != 0) return false;
    return true;
  }

  platform::Surface* target_ = nullptr;
};

std::string Describe(const Visits& v) {
  std::string s;
  for (const auto& [p, n] : v)
    s += "(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")x" + std::to_string(n) + " ";
  return s;
}

TEST_F(ShapesTest, CirclesMatchTheirSteppingForEveryRadiusUpTo64) {
  StartCounting();
  for (int fill = 0; fill < 2; ++fill) {
    for (int r = 0; r <= 64; ++r) {
      ASSERT_EQ(G_DDraw_DrawCircle(kCx, kCy, r, kCountColor, fill), 0);
      ASSERT_EQ(Take(kCx, kCy, r + 1, r + 1), CircleReference(kCx, kCy, r, fill != 0)) << "r " << r << " fill " << fill;
    }
  }
  EXPECT_TRUE(Clean());
}

TEST_F(ShapesTest, EllipsesMatchTheirScansAndKeepTheirShape) {
  StartCounting();
  for (int rx = 1; rx <= 48; ++rx) {
    for (int ry = 1; ry <= 48; ++ry) {
      ASSERT_EQ(G_DDraw_DrawOval(kCx, kCy, rx, ry, kCountColor, 0), 0);
      Visits outline = Take(kCx, kCy, rx + 1, 2 * ry + 2);
      ASSERT_EQ(outline, OvalReference(kCx, kCy, rx, ry, false)) << rx << "x" << ry;
      ASSERT_EQ(G_DDraw_DrawOval(kCx, kCy, -rx, ry, kCountColor, 1), 0);
      Visits filled = Take(kCx, kCy, rx + 1, 2 * ry + 2);
      ASSERT_EQ(filled, OvalReference(kCx, kCy, rx, ry, true)) << rx << "x" << ry;

      int minX = INT_MAX, maxX = INT_MIN, maxH = 0;
      for (const auto& [p, n] : outline) {
        // Symmetric about both axes, covered by the fill, written once but
        // on the wide figures' centre row.
        ASSERT_TRUE(outline.count({2 * kCx - p.first, p.second}) && outline.count({p.first, 2 * kCy - p.second}));
        ASSERT_EQ(filled.count(p), 1u) << rx << "x" << ry;
        ASSERT_TRUE(n == 1 || (n == 2 && rx >= ry && p.second == kCy)) << rx << "x" << ry;
        minX = std::min(minX, p.first);
        maxX = std::max(maxX, p.first);
        maxH = std::max(maxH, std::abs(p.second - kCy));
      }
      for (const auto& [p, n] : filled) {
        ASSERT_EQ(n, 1);
        ASSERT_TRUE(filled.count({2 * kCx - p.first, p.second}) && filled.count({p.first, 2 * kCy - p.second}));
      }
      ASSERT_EQ(minX, kCx - rx);
      ASSERT_EQ(maxX, kCx + rx);
      if (rx >= ry) {
        ASSERT_EQ(maxH, ry);
      } else {
        // Tall figures reach past ry, but not past ceil(sqrt(2) ry) + 1.
        ASSERT_GE(maxH, ry);
        int64_t c = 0;
        while (c * c < 2 * int64_t{ry} * ry) ++c;
        ASSERT_LE(maxH, c + 1);
      }
    }
  }
  // A filled ellipse of equal radii is the filled circle.
  for (int r = 1; r <= 64; ++r) {
    G_DDraw_DrawOval(kCx, kCy, r, r, kCountColor, 1);
    ASSERT_EQ(Take(kCx, kCy, r + 1, r + 1), CircleReference(kCx, kCy, r, true)) << r;
  }
  EXPECT_TRUE(Clean());
}

// Figures reaching over the draw area's edges and corners, or lying partly
// far outside it, keep exactly their pixels inside it (a filled figure's
// each once); so does a thin tall ellipse of which only the rows beyond its
// vertical radius reach into the area.
TEST_F(ShapesTest, FiguresKeepWhatLiesInsideTheDrawArea) {
  StartCounting();
  auto inside = [](const Visits& v) {
    Visits out;
    for (const auto& [p, n] : v)
      if (p.first >= 0 && p.first < kWidth && p.second >= 0 && p.second < kHeight) out.Add(p, n);
    return out;
  };
  struct Figure {
    int cx, cy, rx, ry;
  };
  std::vector<Figure> figures;
  const std::pair<int, int> centres[] = {
      {0, 0}, {kWidth - 1, kCy}, {kCx, kHeight - 1}, {-30, 50}, {kWidth + 20, kHeight + 10}, {kCx, -60}, {kCx, kCy}};
  const std::pair<int, int> radii[] = {{50, 50}, {90, 40}, {30, 70}, {200, 150}};
  for (auto [cx, cy] : centres)
    for (auto [rx, ry] : radii) figures.push_back({cx, cy, rx, ry});
  // A 1 x 15 ellipse reaches rows 21 away from its centre.
  figures.push_back({kCx, -17, 1, 15});
  figures.push_back({kCx, kHeight + 16, 1, 15});
  for (int fill = 0; fill < 2; ++fill) {
    for (auto [cx, cy, rx, ry] : figures) {
      ASSERT_EQ(G_DDraw_DrawCircle(cx, cy, rx, kCountColor, fill), 0);
      ASSERT_EQ(Take(kCx, kCy, kCx, kCy), inside(CircleReference(cx, cy, rx, fill != 0)))
          << cx << "," << cy << " r " << rx << " fill " << fill;
      ASSERT_EQ(G_DDraw_DrawOval(cx, cy, rx, ry, kCountColor, fill), 0);
      ASSERT_EQ(Take(kCx, kCy, kCx, kCy), inside(OvalReference(cx, cy, rx, ry, fill != 0)))
          << cx << "," << cy << " " << rx << "x" << ry << " fill " << fill;
    }
  }
  EXPECT_TRUE(Clean());
}

// Rows of a figure relative to its centre: row offset, columns x1..x2, how
// often each pixel is written.
struct RowRun {
  int dy, x1, x2, n;
};

// Mirrors runs given for row offsets >= 0 onto the rows above.
std::vector<RowRun> Mirrored(std::initializer_list<RowRun> lower) {
  std::vector<RowRun> out(lower);
  for (const RowRun& r : lower)
    if (r.dy != 0) out.push_back({-r.dy, r.x1, r.x2, r.n});
  return out;
}

Visits FromRuns(const std::vector<RowRun>& runs, int cx, int cy) {
  Visits v;
  for (const RowRun& r : runs)
    for (int x = r.x1; x <= r.x2; ++x) v.Add({cx + x, cy + r.dy}, r.n);
  return v;
}

TEST_F(ShapesTest, WorkedExamples) {
  StartCounting();
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::vector<RowRun> runs;
  };
  auto circle = [](int r, int fill) { return [=] { G_DDraw_DrawCircle(kCx, kCy, r, kCountColor, fill); }; };
  auto oval = [](int rx, int ry, int fill) { return [=] { G_DDraw_DrawOval(kCx, kCy, rx, ry, kCountColor, fill); }; };
  const std::vector<Case> cases = {
      {"circle 0", circle(0, 0), {{0, 0, 0, 4}}},
      {"filled circle 0", circle(0, 1), {{0, 0, 0, 1}}},
      {"circle 1", circle(1, 0), Mirrored({{0, -1, -1, 1}, {0, 1, 1, 1}, {1, 0, 0, 1}})},
      {"filled circle 1", circle(1, 1), Mirrored({{0, -1, 1, 1}, {1, 0, 0, 1}})},
      {"circle 3", circle(3, 0),
       Mirrored(
           {{0, -3, -3, 1}, {0, 3, 3, 1}, {1, -3, -3, 1}, {1, 3, 3, 1}, {2, -2, -2, 2}, {2, 2, 2, 2}, {3, -1, 1, 1}})},
      {"filled circle 3", circle(3, 1), Mirrored({{0, -3, 3, 1}, {1, -3, 3, 1}, {2, -2, 2, 1}, {3, -1, 1, 1}})},
      {"outline 1,2", oval(1, 2, 0),
       Mirrored({{0, -1, -1, 1}, {0, 1, 1, 1}, {1, -1, -1, 1}, {1, 1, 1, 1}, {2, -1, 1, 1}})},
      {"outline 2,3", oval(2, 3, 0),
       Mirrored(
           {{0, -2, -2, 1}, {0, 2, 2, 1}, {1, -2, -2, 1}, {1, 2, 2, 1}, {2, -2, -1, 1}, {2, 1, 2, 1}, {3, -1, 1, 1}})},
      {"outline 3,6", oval(3, 6, 0),
       Mirrored({{0, -3, -3, 1},
                 {0, 3, 3, 1},
                 {1, -3, -3, 1},
                 {1, 3, 3, 1},
                 {2, -3, -3, 1},
                 {2, 3, 3, 1},
                 {3, -3, -3, 1},
                 {3, 3, 3, 1},
                 {4, -3, -2, 1},
                 {4, 2, 3, 1},
                 {5, -2, -2, 1},
                 {5, 2, 2, 1},
                 {6, -2, 2, 1}})},
      {"filled 3,6", oval(3, 6, 1),
       Mirrored(
           {{0, -3, 3, 1}, {1, -3, 3, 1}, {2, -3, 3, 1}, {3, -3, 3, 1}, {4, -3, 3, 1}, {5, -2, 2, 1}, {6, -2, 2, 1}})},
      {"wide 1,1", oval(1, 1, 0), Mirrored({{0, -1, -1, 1}, {0, 1, 1, 1}, {1, 0, 0, 1}})},
      {"filled wide 1,1", oval(1, 1, 1), Mirrored({{0, -1, 1, 1}, {1, 0, 0, 1}})},
      {"wide 2,1", oval(2, 1, 0), Mirrored({{0, -2, -2, 1}, {0, 2, 2, 1}, {0, -1, -1, 2}, {0, 1, 1, 2}, {1, 0, 0, 1}})},
      {"wide 10,1", oval(10, 1, 0),
       Mirrored({{0, -10, -10, 1}, {0, 10, 10, 1}, {0, -9, -1, 2}, {0, 1, 9, 2}, {1, 0, 0, 1}})},
      {"wide 6,3", oval(6, 3, 0),
       Mirrored(
           {{0, -6, -6, 1}, {0, 6, 6, 1}, {1, -6, -5, 1}, {1, 5, 6, 1}, {2, -4, -2, 1}, {2, 2, 4, 1}, {3, -1, 1, 1}})},
      {"filled wide 6,3", oval(6, 3, 1), Mirrored({{0, -6, 6, 1}, {1, -6, 6, 1}, {2, -4, 4, 1}, {3, -1, 1, 1}})},
      {"line (10,10)-(14,10)",
       [] { G_DDraw_DrawLine(kCx + 10, kCy + 10, kCx + 14, kCy + 10, kCountColor); },
       {{10, 10, 13, 1}}},
      {"line (0,0)-(3,1)", [] { G_DDraw_DrawLine(kCx, kCy, kCx + 3, kCy + 1, kCountColor); }, {{0, 0, 2, 1}}},
      {"line (0,0)-(2,2)",
       [] { G_DDraw_DrawLine(kCx, kCy, kCx + 2, kCy + 2, kCountColor); },
       {{0, 0, 0, 1}, {1, 1, 1, 1}}},
      {"rect (10,10,13,12)",
       [] { G_DDraw_DrawRectOutline(kCx + 10, kCy + 10, kCx + 13, kCy + 12, kCountColor); },
       {{10, 10, 11, 1}, {10, 12, 12, 2}, {11, 12, 12, 2}, {11, 10, 11, 1}}},
  };
  for (const Case& c : cases) {
    c.draw();
    Visits got = Take(kCx, kCy, 20, 20);
    EXPECT_EQ(got, FromRuns(c.runs, kCx, kCy)) << c.name << ": " << Describe(got);
  }

  // Figures given by their counts and end points.
  struct Ends {
    int rx, ry, writes, endRow;
  };
  for (Ends e :
       {Ends{5, 12, 68, 12}, Ends{1, 5, 28, 6}, Ends{1, 15, 88, 21}, Ends{2, 20, 104, 24}, Ends{10, 2, 44, 2}}) {
    G_DDraw_DrawOval(kCx, kCy, e.rx, e.ry, kCountColor, 0);
    Visits got = Take(kCx, kCy, e.rx + 1, 2 * e.ry + 2);
    int writes = 0, maxRow = 0;
    for (const auto& [p, n] : got) {
      writes += n;
      maxRow = std::max(maxRow, std::abs(p.second - kCy));
    }
    EXPECT_EQ(writes, e.writes) << e.rx << "x" << e.ry;
    EXPECT_EQ(maxRow, e.endRow) << e.rx << "x" << e.ry;
    EXPECT_TRUE(got.count({kCx, kCy - e.endRow}) && got.count({kCx, kCy + e.endRow}));
  }

  // Filled 10,20: the half-widths from the top row to the centre row.
  G_DDraw_DrawOval(kCx, kCy, 10, 20, kCountColor, 1);
  Visits got = Take(kCx, kCy, 11, 30);
  const int halfWidths[] = {3, 4, 5, 6, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  int pixels = 0;
  for (int i = 0; i < 21; ++i) {
    for (int row : {kCy - 20 + i, kCy + 20 - i}) {
      EXPECT_TRUE(got.count({kCx - halfWidths[i], row}) && got.count({kCx + halfWidths[i], row})) << row;
      EXPECT_FALSE(got.count({kCx - halfWidths[i] - 1, row})) << row;
    }
    pixels += (2 * halfWidths[i] + 1) * (i == 20 ? 1 : 2);
  }
  EXPECT_EQ(static_cast<int>(got.size()), pixels);
  EXPECT_TRUE(Clean());
}

// Random lines through the slot and the line list stay inside a small draw
// area, and a line that enters it draws there.
TEST_F(ShapesTest, LinesStayInsideTheDrawArea) {
  StartAt(16);
  SetBlendMode(BlendNone, 0);
  SetDrawClipRect(50, 40, 150, 120);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-100, 300);
  for (int i = 0; i < 300; ++i) {
    int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    if (i % 2 == 0) {
      G_DDraw_DrawLine(x1, y1, x2, y2, 0xFFFF);
    } else {
      LineRecord line{x1, y1, x2, y2, 0xFFFF, 255};
      G_DDraw_DrawLineList(&line, 1);
    }
  }
  int inside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      bool in = x >= 50 && x < 150 && y >= 40 && y < 120;
      if (!in) {
        ASSERT_EQ(Pixel(target_, x, y), 0u) << x << "," << y;
      }
      inside += Pixel(target_, x, y) != 0;
    }
  }
  EXPECT_GT(inside, 100);
}

// Absurd radii and coordinates: defined arithmetic (the sanitizer build
// watches), a prompt return, nothing outside the draw area.
TEST_F(ShapesTest, ExtremesReturnPromptlyAndStayInside) {
  StartAt(32);
  SetBlendMode(BlendNone, 0);
  SetDrawClipRect(10, 10, 110, 90);
  const int big = 1 << 30;
  for (int fill = 0; fill < 2; ++fill) {
    EXPECT_EQ(G_DDraw_DrawCircle(60, 50, big, 0xFFFFFF, fill), 0);
    EXPECT_EQ(G_DDraw_DrawCircle(60, 50, INT_MIN, 0xFFFFFF, fill), 0);
    EXPECT_EQ(G_DDraw_DrawCircle(INT_MAX, INT_MIN, INT_MAX, 0xFFFFFF, fill), 0);
    EXPECT_EQ(G_DDraw_DrawCircle(INT_MIN, 50, INT_MAX, 0xFFFFFF, fill), 0);
    // Far centres whose circles pass through the area.
    EXPECT_EQ(G_DDraw_DrawCircle(60, big + 10, big, 0xFFFFFF, fill), 0);
    EXPECT_EQ(G_DDraw_DrawCircle(big, big, 1518500150, 0xFFFFFF, fill), 0);
    EXPECT_EQ(G_DDraw_DrawOval(60, 50, 46340, 46340, 0xFFFFFF, fill), 0);
    EXPECT_EQ(G_DDraw_DrawOval(60, 50, 2, 46340, 0xFFFFFF, fill), 0);
    EXPECT_EQ(G_DDraw_DrawOval(INT_MAX, INT_MAX, 46340, 1000, 0xFFFFFF, fill), 0);
    EXPECT_EQ(G_DDraw_DrawOval(INT_MIN, 50, 1000, 46340, 0xFFFFFF, fill), 0);
  }
  EXPECT_EQ(G_DDraw_DrawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFFFFFF), 0);
  EXPECT_EQ(G_DDraw_DrawLine(INT_MAX, INT_MIN, INT_MIN, INT_MAX, 0xFFFFFF), 0);
  EXPECT_EQ(G_DDraw_DrawRectOutline(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFFFFFF), 0);
  EXPECT_EQ(G_DDraw_DrawFillBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFFFFFF), 0);
  EXPECT_EQ(G_DDraw_DestPixel(INT_MIN, INT_MAX, 0xFFFFFF), -1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (x < 10 || x >= 110 || y < 10 || y >= 90) {
        ASSERT_EQ(Pixel(target_, x, y), 0u) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(Pixel(target_, 10, 10), 0xFFFFFFu);  // the box filled the whole area
}

// A circle's own work follows the draw area, not its radius: far centres
// and radii up to the limits of int hand the writers a few points and rows
// per row and column of the area, where stepping every step of the octant
// takes r / sqrt(2).  The radii of a few million come first, so that a walk
// over every step fails at once instead of running for minutes.
TEST_F(ShapesTest, FarCirclesHandTheirWritersOnlyTheStepsThatReachTheDrawArea) {
  StartAt(32);
  SetDrawClipRect(10, 10, 110, 90);
  const int64_t bound = 4 * (100 + 80) + 8;
  const int mid = 1 << 21, big = 1 << 30;
  struct Circle {
    int x, y, r;
    bool shown;  // whether it passes through the area
  } circles[] = {
      {60, mid + 10, mid, true},   // its top
      {mid, mid, 2965750, true},   // across the area's top-left corner, through (50, 50)
      {-mid, 50, mid + 60, true},  // its right side
      {60, big + 10, big, true},          {big, big, 1518500150, true},
      {160, INT_MAX, INT_MAX, true},      {60, 50, big, false},  // round the whole area
      {INT_MAX, INT_MIN, INT_MAX, false}, {INT_MIN, 50, INT_MAX, false},
  };
  for (const Circle& c : circles) {
    for (int fill : {1, 0}) {
      SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " r " << c.r << " fill " << fill);
      ASSERT_EQ(G_DDraw_DrawCircle(c.x, c.y, c.r, 0xFFFFFF, fill), 0);
      const int64_t work = fill != 0 ? LastCircleWork().spans : LastCircleWork().points;
      ASSERT_LE(work, fill != 0 ? bound : 8 * bound);
      EXPECT_TRUE(work > 0 || !c.shown);
    }
  }
}

// Outlines whose right or bottom edge is INT_MIN: the edges one before it
// lie beyond int and keep the rectangle's four lines, of which only the
// pieces shown reach the area.
TEST_F(ShapesTest, OutlinesWithAnEdgeAtIntMinKeepTheirFourLines) {
  StartCounting();
  struct Case {
    int x1, y1, x2, y2;
    std::vector<Visits> lines;  // the lines' visible pieces
  };
  constexpr int kR = kWidth - 3;
  const Case cases[] = {
      {0, 0, INT_MIN, 10, {LineReference(0, 0, -1, 0), LineReference(0, 9, 0, 0)}},
      {0, 0, 10, INT_MIN, {LineReference(0, 0, 10, 0), LineReference(9, 0, 9, -1)}},
      {5, 7, INT_MIN, INT_MIN, {LineReference(5, 7, -1, 7), LineReference(5, 0, 5, 7)}},
      {kR, 7, INT_MIN, 12, {LineReference(kR, 7, -1, 7), LineReference(0, 11, kR, 11), LineReference(kR, 11, kR, 7)}},
      {INT_MAX, INT_MAX, INT_MIN, INT_MIN, {}},
      {INT_MIN, INT_MIN, INT_MIN, INT_MIN, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(G_DDraw_DrawRectOutline(c.x1, c.y1, c.x2, c.y2, kCountColor), 0);
    Visits want;
    for (const Visits& line : c.lines)
      for (const auto& [p, n] : line) want.Add(p, n);
    Visits got = Take(kCx, kCy, kCx, kCy);
    EXPECT_EQ(got, want) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << ": " << Describe(got);
  }
}

TEST_F(ShapesTest, RefusalsAnswerMinusOneAndDrawNothing) {
  StartAt(16);
  SetBlendMode(BlendNone, 0);
  for (int r : {0, INT_MIN, 46341}) {
    EXPECT_EQ(G_DDraw_DrawOval(kCx, kCy, r, 5, 0xFFFF, 1), -1) << r;
    EXPECT_EQ(G_DDraw_DrawOval(kCx, kCy, 5, r, 0xFFFF, 0), -1) << r;
  }
  // Too flat for its steps: rx * rx / ry beyond 2^30.
  EXPECT_EQ(G_DDraw_DrawOval(kCx, kCy, 46340, 1, 0xFFFF, 0), -1);
  EXPECT_EQ(G_DDraw_DestPixel(kWidth, 0, 0xFFFF), -1);
  EXPECT_EQ(G_DDraw_DestPixel(0, kHeight, 0xFFFF), -1);
  EXPECT_EQ(G_DDraw_DestPixel(kWidth - 1, kHeight - 1, 0xFFFF), 0);
  EXPECT_EQ(Pixel(target_, kWidth - 1, kHeight - 1), 0xFFFFu);
  target_->fill(nullptr, 0);

  DirectDraw().direct3DTarget = 1;
  LineRecord line{0, 0, 10, 0, 0xFFFF, 255};
  const std::vector<std::pair<const char*, std::function<int()>>> ops = {
      {"pixel", [] { return G_DDraw_DestPixel(1, 1, 0xFFFF); }},
      {"box", [] { return G_DDraw_DrawFillBox(0, 0, 9, 9, 0xFFFF); }},
      {"line", [] { return G_DDraw_DrawLine(0, 0, 9, 9, 0xFFFF); }},
      {"rect", [] { return G_DDraw_DrawRectOutline(0, 0, 9, 9, 0xFFFF); }},
      {"list", [&] { return G_DDraw_DrawLineList(&line, 1); }},
      {"circle", [] { return G_DDraw_DrawCircle(5, 5, 3, 0xFFFF, 1); }},
      {"oval", [] { return G_DDraw_DrawOval(5, 5, 3, 4, 0xFFFF, 0); }},
      {"triangle", [] { return G_DDraw_DrawTriangleShape(0, 0, 9, 0, 0, 9, 0xFFFF, 0); }},
      {"filled triangle", [] { return G_DDraw_DrawTriangleShape(0, 0, 9, 0, 0, 9, 0xFFFF, 1); }},
  };
  for (const auto& [name, op] : ops) EXPECT_EQ(op(), -1) << name;
  DirectDraw().direct3DTarget = 0;
  EXPECT_TRUE(Clean());
}

// The outline of a triangle and the line list write their values as they
// stand; a shape's line blends and is scaled.
TEST_F(ShapesTest, RawLinesIgnoreTheBlendStateAndStrokesFollowIt) {
  StartAt(16);
  SetBlendMode(BlendAlpha, 128);
  State().modulateColor = 0x00FF0000;
  EXPECT_EQ(G_DDraw_DrawTriangleShape(10, 10, 20, 10, 10, 20, 0x1234, 0), 0);
  EXPECT_EQ(Pixel(target_, 10, 10), 0x1234u);
  EXPECT_EQ(Pixel(target_, 19, 10), 0x1234u);
  EXPECT_EQ(Pixel(target_, 20, 20), 0u);
  EXPECT_EQ(Pixel(target_, 15, 15), 0x1234u);
  EXPECT_EQ(G_DDraw_DrawTriangleShape(30, 30, 30, 30, 30, 30, 0x1234, 0), 0);
  EXPECT_EQ(Pixel(target_, 30, 30), 0u);

  SetBlendMode(BlendNone, 0);
  G_DDraw_DrawLine(40, 40, 44, 40, 0xFFFF);
  EXPECT_EQ(Pixel(target_, 40, 40), 0xF800u);  // scaled to red
  State().modulateColor = kModulateNone;
}

// The blends read what lay under each pixel before the drawing: a tall
// ellipse's overshoot rows (in place: the figure writes each pixel once),
// and a wide outline's doubled point, blended once with the copy of a
// video-memory target and twice without it.
TEST_F(ShapesTest, BlendsReadTheCopyOfEveryRowTheyReach) {
  StartAt(32);
  platform::Surface* work = GetWorkSurface();
  SetBlendMode(BlendAdd, 255);
  State().targetInVideoMemory = 0x4000;
  target_->fill(nullptr, 0x000010);
  work->fill(nullptr, 0x0000F0);
  G_DDraw_DrawOval(kCx, kCy, 1, 15, 0x000002, 0);
  EXPECT_EQ(Pixel(target_, kCx, kCy - 21), 0x000011u);
  EXPECT_EQ(Pixel(target_, kCx, kCy + 21), 0x000011u);
  target_->fill(nullptr, 0x000010);
  work->fill(nullptr, 0x0000F0);
  G_DDraw_DrawOval(kCx, kCy, 1, 15, 0x000002, 1);
  EXPECT_EQ(Pixel(target_, kCx, kCy + 21), 0x000011u);  // never the work surface's value

  SetBlendMode(BlendAdd, 200);
  for (int video : {0x4000, 0}) {
    State().targetInVideoMemory = video;
    target_->fill(nullptr, 0);
    G_DDraw_DrawOval(kCx, kCy, 10, 1, 0x000010, 0);
    uint32_t once = (0x10 * 200) >> 8;
    EXPECT_EQ(Pixel(target_, kCx - 10, kCy), once);
    EXPECT_EQ(Pixel(target_, kCx - 9, kCy), video != 0 ? once : 2 * once) << video;
  }
}

TEST_F(ShapesTest, BoxesFillTheirClippedBoxAndBlendOncePerPixel) {
  StartAt(16);
  SetBlendMode(BlendNone, 0);
  EXPECT_EQ(G_DDraw_DrawFillBox(10, 10, 12, 11, 0xFFFF), 0);
  EXPECT_EQ(Pixel(target_, 10, 10), 0xFFFFu);
  EXPECT_EQ(Pixel(target_, 11, 10), 0xFFFFu);
  SetPixel(target_, 10, 10, 0);
  SetPixel(target_, 11, 10, 0);
  EXPECT_EQ(G_DDraw_DrawFillBox(12, 12, 10, 14, 0xFFFF), 0);  // never reordered
  EXPECT_EQ(G_DDraw_DrawFillBox(-50, -50, -10, -10, 0xFFFF), 0);
  EXPECT_TRUE(Clean());

  // The opaque alpha is the plain fill; multiply by white keeps every pixel.
  target_->fill(nullptr, 0x1234);
  SetBlendMode(BlendAlpha, 255);
  G_DDraw_DrawFillBox(0, 0, 4, 4, 0xABCD);
  EXPECT_EQ(Pixel(target_, 3, 3), 0xABCDu);
  SetBlendMode(BlendMul, 0);
  G_DDraw_DrawFillBox(0, 0, 8, 8, 0xFFFF);
  EXPECT_EQ(Pixel(target_, 3, 3), 0xABCDu);
  EXPECT_EQ(Pixel(target_, 7, 7), 0x1234u);
  // A blended box adds once per pixel, whatever the pairs of the row.
  target_->fill(nullptr, 0);
  SetBlendMode(BlendAdd, 255);
  DirectDraw().fastBlend = 1;
  G_DDraw_DrawFillBox(1, 1, 8, 3, 0x0821);
  DirectDraw().fastBlend = 0;
  for (int x = 1; x < 8; ++x) EXPECT_EQ(Pixel(target_, x, 2), 0x0821u) << x;
  EXPECT_EQ(Pixel(target_, 8, 2), 0u);
}

// A plain box on the front screen of a window partly off the desktop fills
// what lies on it; a blend parameter of 256 counts as 255.  A filled
// triangle does too, with the window over the desktop's left and top edges.
TEST_F(ShapesTest, BoxesAndTrianglesFillWhatLiesOnTheDesktop) {
  Start(100, 40, 16, 1, 320, 240, 16);
  SetDrawTarget(kFrontScreen);
  WindowHandle w = MainWindow().mainWindow;
  Rect window, client;
  platform::getWindowRect(w, window);
  GetClientScreenRect(&client);
  platform::setWindowPos(w, window.left - client.left - 30, window.top, 0, 0, platform::swp::NoSize);
  GetClientScreenRect(&client);
  ASSERT_EQ(client.left, -30);
  SetDrawTarget(kFrontScreen);
  ASSERT_EQ(State().windowOffset.left, -30);
  platform::Surface* primary = GetPrimarySurface();
  primary->fill(nullptr, 0);
  SetBlendMode(BlendNone, 0);
  EXPECT_EQ(G_DDraw_DrawFillBox(0, 0, 100, 40, 0x1234), 0);
  EXPECT_EQ(Pixel(primary, 0, client.top), 0x1234u);
  EXPECT_EQ(Pixel(primary, 69, client.top + 39), 0x1234u);

  SetBlendMode(BlendAlpha, 128);
  State().blendParam = 256;
  EXPECT_EQ(G_DDraw_DrawFillBox(40, 0, 100, 40, 0x4321), 0);
  EXPECT_EQ(Pixel(primary, 10, client.top), 0x4321u);
  EXPECT_EQ(Pixel(primary, 9, client.top), 0x1234u);
  State().blendParam = 128;

  platform::getWindowRect(w, window);
  platform::setWindowPos(w, window.left, window.top - client.top - 10, 0, 0, platform::swp::NoSize);
  GetClientScreenRect(&client);
  ASSERT_EQ(client.top, -10);
  SetBlendMode(BlendNone, 0);
  auto triangle = [] { return G_DDraw_DrawTriangleShape(10, 0, 90, 10, 20, 39, 0x5555, 1); };
  SetDrawTarget(kBackScreen);
  platform::Surface* back = GetBackSurface();
  back->fill(nullptr, 0);
  ASSERT_EQ(triangle(), 0);
  SetDrawTarget(kFrontScreen);
  ASSERT_EQ(State().windowOffset.top, -10);
  primary->fill(nullptr, 0);
  ASSERT_EQ(triangle(), 0);
  // Draw-area pixel (x, y) lies at (x - 30, y - 10) on the desktop.
  int shown = 0;
  for (int y = 10; y < 40; ++y) {
    for (int x = 30; x < 100; ++x) {
      EXPECT_EQ(Pixel(primary, x - 30, y - 10), Pixel(back, x, y)) << x << "," << y;
      shown += Pixel(back, x, y) != 0;
    }
  }
  EXPECT_GT(shown, 500);
  int lit = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) lit += Pixel(primary, x, y) != 0;
  EXPECT_EQ(lit, shown);
}

// Lines on the front screen of a window partly off the desktop's left and
// top edges, so that the clip box is smaller than the draw area: each line
// of the slot and of the line list writes its cut walk's pixels that lie
// on the desktop, each once, for end points near the window, on the
// desktop's edges and anywhere in int.
TEST_F(ShapesTest, LinesDrawTheirWalkInsideTheClipBoxOnce) {
  Start(100, 40, 32, 1, 320, 240, 32);
  SetDrawTarget(kFrontScreen);
  WindowHandle w = MainWindow().mainWindow;
  Rect window, client;
  platform::getWindowRect(w, window);
  GetClientScreenRect(&client);
  platform::setWindowPos(w, window.left - client.left - 30, window.top - client.top - 10, 0, 0, platform::swp::NoSize);
  GetClientScreenRect(&client);
  ASSERT_EQ(client.left, -30);
  ASSERT_EQ(client.top, -10);
  SetDrawTarget(kFrontScreen);
  platform::Surface* primary = GetPrimarySurface();
  primary->fill(nullptr, 0);
  SetBlendMode(BlendAdd, 255);
  // The draw area as set before the window moved: the whole client area.
  const Rect area{0, 0, 100, 40}, clip{30, 10, 100, 40};
  State().drawArea = area;

  std::mt19937 rng(17);
  std::uniform_int_distribution<int> near(-60, 160), anywhere(INT_MIN, INT_MAX), pick(0, 7);
  auto coordinate = [&] {
    switch (pick(rng)) {
      case 0:
        return anywhere(rng);
      case 1:
        return pick(rng) < 4 ? INT_MIN : INT_MAX;
      case 2:
        return pick(rng) < 4 ? 30 : 10;
      default:
        return near(rng);
    }
  };
  int shown = 0;
  for (int i = 0; i < 400; ++i) {
    const int x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
    const bool list = i % 2 == 1;
    Visits want;
    LineWalk walk;
    if (ClipLine(x1, y1, x2, y2, area, list ? LineIntercepts::Whole : LineIntercepts::Exact, &walk)) {
      WalkLine(walk, [&](int x, int y) {
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) want.Add({x, y});
      });
    }
    if (list) {
      // The list stores its colour as it stands: 1, as one visit counts.
      LineRecord line{x1, y1, x2, y2, 1, 255};
      ASSERT_EQ(G_DDraw_DrawLineList(&line, 1), 0);
    } else {
      ASSERT_EQ(G_DDraw_DrawLine(x1, y1, x2, y2, kCountColor), 0);
    }
    Visits got;
    for (int y = 0; y < 240; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(primary->rowPointer(y));
      for (int x = 0; x < 320; ++x) {
        if (row[x] != 0) got.Add({x + 30, y + 10}, static_cast<int>(row[x] & 0xFF));
        row[x] = 0;
      }
    }
    ASSERT_EQ(got, want) << (list ? "list " : "line ") << x1 << "," << y1 << " " << x2 << "," << y2 << ": "
                         << Describe(got) << " want " << Describe(want);
    shown += want.size() != 0;
  }
  EXPECT_GT(shown, 50);
}

// The filled triangle: the software triangle's spans inside the frame, the
// colour scaled once like a box's, each pixel blended once with what lay
// under it, its last column and row included, nothing in BlendMul or for
// corners on one line.
TEST_F(ShapesTest, FilledTrianglesBlendOnceInsideTheirFrame) {
  StartCounting();
  EXPECT_EQ(G_DDraw_DrawTriangleShape(100, 100, 140, 100, 100, 130, kCountColor, 1), 0);
  Visits got = Take(120, 115, 25, 20);
  ASSERT_GT(got.size(), 500u);
  for (const auto& [p, n] : got) {
    ASSERT_EQ(n, 1);
    ASSERT_TRUE(p.first >= 100 && p.first <= 140 && p.second >= 100 && p.second <= 130);
  }
  EXPECT_EQ(got.count({101, 101}), 1u);
  EXPECT_EQ(G_DDraw_DrawTriangleShape(10, 10, 20, 20, 30, 30, kCountColor, 1), 0);  // on one line
  SetBlendMode(BlendMul, 0);
  EXPECT_EQ(G_DDraw_DrawTriangleShape(10, 10, 60, 10, 10, 60, 0, 1), 0);
  EXPECT_TRUE(Clean());

  // Partly outside the draw area: only its inside is drawn.
  SetBlendMode(BlendAdd, 255);
  SetDrawClipRect(50, 50, 80, 80);
  G_DDraw_DrawTriangleShape(20, 20, 120, 20, 20, 120, kCountColor, 1);
  got = Take(70, 70, 60, 60);
  ASSERT_GT(got.size(), 0u);
  for (const auto& [p, n] : got) ASSERT_TRUE(p.first >= 50 && p.first < 80 && p.second >= 50 && p.second < 80);
  SetDrawClipRect(0, 0, kWidth, kHeight);

  // On a video-memory target every pixel, the last column and row included,
  // is blended with what lay under it.
  platform::Surface* work = GetWorkSurface();
  State().targetInVideoMemory = 0x4000;
  target_->fill(nullptr, 0x000010);
  work->fill(nullptr, 0x0000F0);
  G_DDraw_DrawTriangleShape(100, 100, 140, 100, 140, 130, kCountColor, 1);
  int blended = 0;
  for (int y = 95; y <= 135; ++y) {
    for (int x = 95; x <= 145; ++x) {
      uint32_t v = Pixel(target_, x, y);
      ASSERT_TRUE(v == 0x10 || v == 0x11) << x << "," << y << " " << v;
      blended += v == 0x11;
    }
  }
  EXPECT_GT(blended, 500);

  // The colour is scaled once: a triangle matches a box of its colour.
  State().targetInVideoMemory = 0;
  SetBlendMode(BlendNone, 0);
  State().modulateColor = 0x00808080;
  G_DDraw_DrawFillBox(0, 0, 10, 10, 0xFFFFFF);
  G_DDraw_DrawTriangleShape(20, 0, 40, 0, 20, 20, 0xFFFFFF, 1);
  State().modulateColor = kModulateNone;
  EXPECT_EQ(Pixel(target_, 21, 1), Pixel(target_, 5, 5));
  EXPECT_EQ(Pixel(target_, 5, 5), 0x808080u);

  // At sixteen levels a modulated colour is blended at weight 8 (each half
  // truncated), not as the exact mean: white on white loses a step.
  target_->fill(nullptr, 0xFFFFFF);
  SetBlendMode(BlendAlpha, 128);
  DirectDraw().fastBlend = 1;
  State().modulateColor = 0x00FFFFFF;
  G_DDraw_DrawTriangleShape(0, 0, 8, 0, 0, 8, 0xFFFFFF, 1);
  State().modulateColor = kModulateNone;
  DirectDraw().fastBlend = 0;
  EXPECT_EQ(Pixel(target_, 1, 1), 0xFEFEFEu);
}

// ---------------------------------------------------------------------------
// End to end: every shape through the DirectDraw slots in each blend mode,
// on the back screen (presented into the window) and on the front screen,
// against the reference figures blended by the single-pixel rule of each
// shape's rule set.

class EndToEndTest : public DirectDrawTest {};

TEST_F(EndToEndTest, ShapesThroughTheSlotsMatchTheReference) {
  struct Mode {
    int blend, param, fast;
  };
  const Mode modes[] = {{BlendNone, 0, 0},  {BlendAlpha, 128, 0}, {BlendAlpha, 200, 1}, {BlendAdd, 200, 0},
                        {BlendAdd, 200, 1}, {BlendSub, 200, 0},   {BlendSub, 255, 1},   {BlendMul, 0, 0}};
  for (int bits : {16, 32}) {
    Start(kWidth, kHeight, bits, 1, 640, 480, bits);
    const DrawOpTable& ops = DrawOps(kDrawOpHalfDirectDraw);
    DirectDrawState& dd = DirectDraw();
    const PixelLayout layout = ClassifyScreenLayout(dd.screenBits, dd.screenFormat);
    const int bytes = bits / 8;
    const uint32_t valueMask = bits == 16 ? 0xFFFF : 0xFFFFFF;
    int r = 0, g = 0, b = 0;
    const int color = bits == 16 ? 0xC3E7 : 0x00C08040;
    SplitScreenColor(color, &r, &g, &b);
    const auto scaled = static_cast<uint32_t>(MakeScreenColor(r, g, b));

    for (int front = 0; front < 2; ++front) {
      SetDrawTarget(front ? kFrontScreen : kBackScreen);
      Rect client{0, 0, 0, 0};
      if (front) GetClientScreenRect(&client);
      platform::Surface* surface = front ? GetPrimarySurface() : GetBackSurface();
      for (int cell = 0; cell < 2 * static_cast<int>(std::size(modes)); ++cell) {
        // Each mode blending in place and through the copy.
        const Mode& m = modes[cell / 2];
        State().targetInVideoMemory = cell % 2 == 0 ? 0 : 0x4000;
        SCOPED_TRACE(::testing::Message() << bits << " bits, front " << front << ", mode " << m.blend << " p "
                                          << m.param << " fast " << m.fast << " video " << cell % 2);
        SetBlendMode(m.blend, m.param);
        dd.fastBlend = m.fast;
        std::vector<uint32_t> expected(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y) {
          for (int x = 0; x < kWidth; ++x) {
            uint32_t v = (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) & valueMask;
            expected[y * kWidth + x] = v;
            SetPixel(surface, client.left + x, client.top + y, v);
          }
        }
        const bool readsCopy = State().targetInVideoMemory != 0 && m.blend != BlendNone;
        auto apply = [&](FlatRuleSet set, const Visits& visits) {
          FlatBlend rule =
              ChooseFlatBlend(set, layout, dd.screenFormat, m.blend, m.param, m.fast, scaled, &dd.multiplyTable[0][0]);
          auto once = [&](uint32_t d) {
            uint8_t px[4];
            std::memcpy(px, &d, 4);
            DrawFlatSpan(rule, px, px, 1);
            uint32_t out = 0;
            std::memcpy(&out, px, static_cast<size_t>(bytes));
            return out;
          };
          std::vector<uint32_t> before = expected;
          for (const auto& [p, n] : visits) {
            uint32_t& v = expected[p.second * kWidth + p.first];
            for (int i = 0; i < n; ++i) v = once(readsCopy ? before[p.second * kWidth + p.first] : v);
          }
        };
        ops.DrawCircle(40, 60, 20, color, 0);
        apply(FlatRuleSet::Circle, CircleReference(40, 60, 20, false));
        ops.DrawCircle(100, 60, 20, color, 1);
        apply(FlatRuleSet::Circle, CircleReference(100, 60, 20, true));
        ops.DrawOval(160, 60, 25, 12, color, 0);
        apply(FlatRuleSet::Strokes, OvalReference(160, 60, 25, 12, false));
        ops.DrawOval(220, 150, 10, 25, color, 1);
        apply(FlatRuleSet::Strokes, OvalReference(220, 150, 10, 25, true));
        ops.DrawOval(270, 60, 20, 10, color, 1);
        apply(FlatRuleSet::Strokes, OvalReference(270, 60, 20, 10, true));
        ops.DrawOval(300, 170, 8, 20, color, 0);
        apply(FlatRuleSet::Strokes, OvalReference(300, 170, 8, 20, false));
        ops.DrawLine(10, 100, 50, 115, color);
        apply(FlatRuleSet::Strokes, LineReference(10, 100, 50, 115));
        ops.DrawRectOutline(60, 100, 90, 120, color);
        // Four lines, each blending with what the lines before it left.
        for (const Visits& line : {LineReference(60, 100, 90, 100), LineReference(89, 100, 90, 120),
                                   LineReference(89, 119, 60, 120), LineReference(60, 119, 60, 100)})
          apply(FlatRuleSet::Strokes, line);
        ops.DrawFillBox(10, 150, 61, 180, color);
        Visits box;
        for (int y = 150; y < 180; ++y)
          for (int x = 10; x < 61; ++x) box.Add({x, y});
        apply(FlatRuleSet::Shapes, box);
        ops.DestPixel(5, 5, color);
        apply(FlatRuleSet::SinglePixel, Visits{{{5, 5}, 1}});
        // The triangle's outline stores the raw value, whatever the mode.
        ops.DrawTriangleShape(250, 200, 280, 205, 255, 230, color, 0);
        for (const Visits& line :
             {LineReference(250, 200, 280, 205), LineReference(280, 205, 255, 230), LineReference(255, 230, 250, 200)})
          for (const auto& [p, n] : line) expected[p.second * kWidth + p.first] = static_cast<uint32_t>(color);

        int wrong = 0;
        if (front) {
          for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
              wrong += Pixel(surface, client.left + x, client.top + y) != expected[y * kWidth + x];
        } else {
          ASSERT_EQ(PresentScreen(), 0);
          const auto& frame = host().lastFrame();
          ASSERT_EQ(frame.width, kWidth);
          // The expected pixels as the host shows them.
          std::vector<uint8_t> packed(static_cast<size_t>(kWidth * kHeight * bytes));
          for (size_t i = 0; i < expected.size(); ++i) std::memcpy(&packed[i * bytes], &expected[i], bytes);
          platform::FrameView view{kWidth,
                                   kHeight,
                                   kWidth * bytes,
                                   packed.data(),
                                   bits,
                                   dd.screenFormat.redMask,
                                   dd.screenFormat.greenMask,
                                   dd.screenFormat.blueMask};
          std::vector<uint32_t> rgb(expected.size());
          platform::frameToRgb(view, rgb.data());
          for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) wrong += frame.at(x, y) != rgb[y * kWidth + x];
        }
        EXPECT_EQ(wrong, 0);
      }
    }
    dd.fastBlend = 0;
    EngineShutdown();
  }
}

}  // namespace
