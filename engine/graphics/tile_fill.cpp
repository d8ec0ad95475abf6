// The grid of a tile fill: the cell count in double precision, the first
// corner shifted back by the offset, and the window of cells that meet the
// draw area, found by taking the area's corners into the grid's own
// coordinates.
#include "engine/graphics/tile_fill.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr double kQuarterTurn = 1.5707963267948966;
// Cells a side beyond which a grid is not planned: only cells far below a
// pixel, over a rectangle of billions of pixels, come near it, and up to it
// a corner reckoned in doubles stays exact to well below a pixel.
constexpr double kCellsMax = 1099511627776.0;  // 2^40
// Cells taken on each side of a window beyond the edges it was found to
// have, against rounding; Meets drops those that miss.
constexpr double kWindowMargin = 1.0;
// The most cells a window may hold: as many as a grid of 1024 a side has,
// so that every such grid is drawn whatever the scale, or as many as cells
// a pixel a side may meet over the area, (w + h + 4)^2, whichever is more;
// the second no more than over a 640 x 480 screen.  A window this large
// draws in well under a second (bench/tile_fill_bench.cpp).  Only cells far
// below a pixel over a large area ask for more.
constexpr double kWindowCellsMax = 1024.0 * 1024.0;
constexpr double kPixelCellsMax = (640.0 + 480.0 + 4.0) * (640.0 + 480.0 + 4.0);
// The cells by which the count of a window against its limit falls short
// of the reach of the clip and a cell on each side.
constexpr double kCountSlack = 1.0 / 1024;
// The margin round the clip that the part of a cell keeps: an edge of a
// part lies this far outside the clip, where no pixel of it is drawn.
constexpr double kPartMargin = 2.0;

// The cells k in 0 .. cells - 1 whose span [k, k + 1] along one axis of
// the grid meets [lo, hi], with the margin: [*first, *end).
void CellRange(double lo, double hi, int64_t cells, int64_t* first, int64_t* end) {
  *first = *end = 0;
  if (!(lo <= hi)) return;
  const double count = static_cast<double>(cells);
  const double from = std::clamp(std::floor(lo) - kWindowMargin, 0.0, count);
  const double to = std::clamp(std::ceil(hi) + kWindowMargin, 0.0, count);
  if (from >= to) return;
  *first = static_cast<int64_t>(from);
  *end = static_cast<int64_t>(to);
}

bool AllFinite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// floor(a / b) and its remainder, for b > 0.
int64_t FloorDivide(int64_t a, int64_t b, int64_t* remainder) {
  int64_t q = a / b, r = a % b;
  if (r < 0) {
    r += b;
    --q;
  }
  *remainder = r;
  return q;
}

// Beyond this many pixels a texel, texel positions stepped pixel by pixel
// would no longer keep a texel's edge to the pixel: runs and parts keep to
// one texel there.
constexpr double kTexelPixels = 64.0;
// The longest run whose texel positions are stepped from its first pixel.
constexpr int kRunMax = 256;

// One axis of the plane of texels: cells of `side` texels, `cells` of
// them, the centre lying at texel `within` of cell `first`.
struct Axis {
  int side;
  int64_t cells;
  int64_t first, within;

  Axis(int side_, int64_t cells_, int64_t origin) : side(side_), cells(cells_) {
    first = FloorDivide(origin, side, &within);
  }

  // The cell holding texel `t` from the centre, the texel of it and the
  // fraction across that texel; false outside the grid.  The whole part of
  // t is taken apart from the fraction, so that a fraction far below the
  // texel's number is not lost.
  bool Find(double t, int64_t* cell, int64_t* texel, double* fraction) const {
    const double whole = std::floor(t);
    if (!(std::fabs(whole) < 0x1p62)) return false;
    *cell = first + FloorDivide(within + static_cast<int64_t>(whole), side, texel);
    *fraction = t - whole;
    return *cell >= 0 && *cell < cells;
  }
  // The first texel, from the centre, of cell `cell`.
  double CellStart(int64_t cell) const { return static_cast<double>((cell - first) * side - within); }
};

// How many pixels from a position `at` within an interval of `length`,
// stepping `step` a pixel, stay inside it (at least 1, at most `most`).
int PixelsWithin(double at, double length, double step, int most) {
  double n = most;
  if (step > 0.0) n = std::ceil((length - at) / step);
  if (step < 0.0) n = std::floor(at / -step) + 1.0;
  return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(most)));
}

// The pieces of [lo, hi] (texels from the centre) along one axis: one a
// cell or, where a texel spans more than kTexelPixels, one a texel; each
// with the texels of the graph it shows.
struct Piece {
  double lo, hi;
  double graphLo, graphHi;
};

std::vector<Piece> PiecesOf(const Axis& axis, double lo, double hi, double texelPixels) {
  std::vector<Piece> pieces;
  if (!(lo < hi)) return pieces;
  int64_t cell = 0, texel;
  double fraction;
  if (texelPixels > kTexelPixels) {
    for (double t = std::floor(lo); t < hi; t += 1.0) {
      if (!axis.Find(t, &cell, &texel, &fraction)) continue;
      // Well inside the texel: every pixel of the piece shows it.
      const double middle = static_cast<double>(texel);
      pieces.push_back(Piece{std::max(lo, t), std::min(hi, t + 1.0), middle + 0.25, middle + 0.75});
    }
    return pieces;
  }
  axis.Find(lo, &cell, &texel, &fraction);
  for (int64_t c = std::max<int64_t>(cell, 0); c < axis.cells; ++c) {
    const double start = axis.CellStart(c);
    if (start >= hi) break;
    const double from = std::max(lo, start), to = std::min(hi, start + axis.side);
    if (from < to) pieces.push_back(Piece{from, to, from - start, to - start});
  }
  return pieces;
}

// Where the pixel centre (x, y) lies in the grid's plane of texels: the
// texel and the fraction across it along each axis; false outside the
// grid.
struct Spot {
  int64_t texelX, texelY;
  double fractionX, fractionY;
};

bool Place(const TileFillGrid& g, double x, double y, Spot* spot) {
  const Axis across(g.width, g.cells, g.originU), down(g.height, g.cells, g.originV);
  const double ax = x - g.centreX, ay = y - g.centreY;
  int64_t column, row;
  return across.Find(ax * g.uPerX + ay * g.uPerY, &column, &spot->texelX, &spot->fractionX) &&
         down.Find(ax * g.vPerX + ay * g.vPerY, &row, &spot->texelY, &spot->fractionY);
}

// The texel of one axis under a position, as Axis::Find gives it, for
// the pixels of a row: the division by the cell's side is a product with
// its reciprocal, whose quotient, off by at most one, is then made exact,
// with no branch a pixel where positions are not far off.
struct AxisTexels {
  explicit AxisTexels(const Axis& a) : axis(a), perSide(1.0 / a.side) {}

  // The texel holding position t (texels from the centre), or -1 where no
  // cell of the grid holds it.
  int Texel(double t) const {
    int64_t cell, texel;
    if (!(std::fabs(t) < kNear)) [[unlikely]] {
      double fraction;
      return axis.Find(t, &cell, &texel, &fraction) ? static_cast<int>(texel) : -1;
    }
    // floor(t), exact below 2^63.
    auto whole = static_cast<int64_t>(t);
    whole -= static_cast<double>(whole) > t ? 1 : 0;
    const int64_t from = axis.within + whole, side = axis.side;
    cell = static_cast<int64_t>(static_cast<double>(from) * perSide);
    texel = from - cell * side;
    // All ones where the quotient was one too large, or one too small.
    const int64_t over = texel >> 63, under = (side - 1 - texel) >> 63;
    cell += over - under;
    texel += (side & over) - (side & under);
    cell += axis.first;
    return static_cast<uint64_t>(cell) < static_cast<uint64_t>(axis.cells) ? static_cast<int>(texel) : -1;
  }

  // Below this many texels from the centre the quotient from the
  // reciprocal is within one of the exact one.
  static constexpr double kNear = 0x1p40;

  const Axis& axis;
  double perSide;
};

std::atomic<bool> g_rowsLocated{false};

}  // namespace

double TileFillWindowLimit(const Rect& clip) {
  const double shown =
      static_cast<double>(int64_t{clip.right} - clip.left) + static_cast<double>(int64_t{clip.bottom} - clip.top) + 4.0;
  return std::max(kWindowCellsMax, std::min(shown * shown, kPixelCellsMax));
}

void LocateTileFillRowsPixelByPixel(bool on) { g_rowsLocated.store(on, std::memory_order_relaxed); }

TileFillCell TileFillGrid::Cell(int64_t row, int64_t column) const {
  // Every corner is reckoned from the first in doubles and kept as a float,
  // so that neighbouring cells share their corners exactly: no gap opens
  // between them, however small they are.  A corner beyond what a float
  // holds lies as far as a float reaches.
  TileFillCell cell;
  for (int i = 0; i < 4; ++i) {
    const double r = static_cast<double>(row + i / 2), k = static_cast<double>(column + i % 2);
    constexpr double kFar = std::numeric_limits<float>::max();
    cell.x[i] = static_cast<float>(std::clamp(startX + r * rowX + k * columnX, -kFar, kFar));
    cell.y[i] = static_cast<float>(std::clamp(startY + r * rowY + k * columnY, -kFar, kFar));
  }
  return cell;
}

void TileFillGrid::ForEachPart(const std::function<void(const TileFillPart&)>& part) const {
  const Axis across(width, cells, originU), down(height, cells, originV);
  const std::vector<Piece> columns = PiecesOf(across, clipULo, clipUHi, std::hypot(xPerU, yPerU));
  const std::vector<Piece> rows = PiecesOf(down, clipVLo, clipVHi, std::hypot(xPerV, yPerV));
  for (const Piece& row : rows) {
    for (const Piece& column : columns) {
      TileFillPart p;
      for (int i = 0; i < 4; ++i) {
        const double u = i % 2 == 0 ? column.lo : column.hi, v = i / 2 == 0 ? row.lo : row.hi;
        p.corners.x[i] = static_cast<float>(centreX + u * xPerU + v * xPerV);
        p.corners.y[i] = static_cast<float>(centreY + u * yPerU + v * yPerV);
      }
      p.left = column.graphLo;
      p.right = column.graphHi;
      p.top = row.graphLo;
      p.bottom = row.graphHi;
      part(p);
    }
  }
}

bool TileFillGrid::Locate(double x, double y, double* gx, double* gy) const {
  Spot spot;
  if (!Place(*this, x, y, &spot)) return false;
  // A point a hair before a texel's edge may round onto it, in the
  // fraction or in the sum.
  auto inside = [](int64_t texel, double fraction) {
    const double t = static_cast<double>(texel);
    return std::min(t + fraction, std::nextafter(t + 1.0, t));
  };
  *gx = inside(spot.texelX, spot.fractionX);
  *gy = inside(spot.texelY, spot.fractionY);
  return true;
}

bool TileFillGrid::RunAt(int y, int x, int end, TileFillRun* run) const {
  Spot spot;
  run->x = x;
  run->count = 1;
  if (!Place(*this, x, y, &spot)) return false;
  const int most = end - x;
  // Along each axis the run keeps to its cell, or to its texel where a
  // texel is more than kTexelPixels long on the row.
  auto along = [&](int64_t texel, double fraction, double step, int side, double* g, double* stepOut) {
    // The last pixel's position may round onto the edge the run keeps
    // within: that pixel starts the next run.
    auto within = [step](double at, double length, int n) {
      const double last = at + (n - 1) * step;
      return n > 1 && !(last >= 0.0 && last < length) ? n - 1 : n;
    };
    if (std::fabs(step) * kTexelPixels < 1.0) {
      *g = static_cast<double>(texel) + 0.5;
      *stepOut = 0.0;
      return within(fraction, 1.0, PixelsWithin(fraction, 1.0, step, most));
    }
    // A position a hair before the texel's edge may round onto it, in the
    // fraction or in the sum: the run starts inside its texel.
    const double t = static_cast<double>(texel);
    *g = t + fraction;
    if (!(*g < t + 1.0)) *g = std::nextafter(t + 1.0, t);
    *stepOut = step;
    return within(*g, side, PixelsWithin(*g, side, step, std::min(most, kRunMax)));
  };
  const int countX = along(spot.texelX, spot.fractionX, uPerX, width, &run->gx, &run->stepX);
  const int countY = along(spot.texelY, spot.fractionY, vPerX, height, &run->gy, &run->stepY);
  run->count = std::min(countX, countY);
  return true;
}

void TileFillGrid::TexelsOfRow(int y, int x, int end, int* texelX, int* texelY) const {
  if (g_rowsLocated.load(std::memory_order_relaxed)) {
    for (int i = 0; x + i < end; ++i) {
      double gx = 0.0, gy = 0.0;
      const bool inside = Locate(x + i, y, &gx, &gy);
      texelX[i] = inside ? static_cast<int>(gx) : -1;
      texelY[i] = inside ? static_cast<int>(gy) : -1;
    }
    return;
  }
  const Axis across(width, cells, originU), down(height, cells, originV);
  const AxisTexels u(across), v(down);
  // Each position reckoned as Place reckons it, so that its whole part is
  // the same to the last bit.
  const double ay = y - centreY;
  const double uRow = ay * uPerY, vRow = ay * vPerY;
  // x - centreX, exact: both are whole or halves far below 2^52.
  double ax = x - centreX;
  for (int i = 0; x + i < end; ++i, ax += 1.0) {
    const int tx = u.Texel(ax * uPerX + uRow);
    const int ty = v.Texel(ax * vPerX + vRow);
    texelX[i] = ty < 0 ? -1 : tx;
    texelY[i] = ty;
  }
}

bool TileFillGrid::Meets(const TileFillCell& cell) const {
  const float left = *std::min_element(cell.x, cell.x + 4), right = *std::max_element(cell.x, cell.x + 4);
  const float top = *std::min_element(cell.y, cell.y + 4), bottom = *std::max_element(cell.y, cell.y + 4);
  return right > clip.left && left < clip.right && bottom > clip.top && top < clip.bottom;
}

bool PlanTileFill(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle, int width,
                  int height, const Rect* drawArea, TileFillGrid* grid) {
  if (width <= 0 || height <= 0 || !AllFinite({scale, angle})) return false;
  if (!(scale > 0.0)) scale = 0.0001;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  // Each square is below 2^64 and their sum below 2^65: exact in 128 bits,
  // rounded once to double.
  using Wide = unsigned __int128;
  const Wide squares = static_cast<Wide>(dx) * static_cast<Wide>(dx) + static_cast<Wide>(dy) * static_cast<Wide>(dy);
  const double cells = std::sqrt(static_cast<double>(squares)) / (std::min(width, height) * scale) + 2.0;
  if (!std::isfinite(cells) || cells > kCellsMax) return false;
  int64_t n = static_cast<int64_t>(cells);
  if (n % 2 == 0) ++n;

  const int ox = offsetX % width, oy = offsetY % height;
  const double s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
  TileFillGrid& g = *grid;
  g.cells = n;
  // The steps are floats; one beyond a float's range is refused below like
  // an infinite scale.
  const double steps[4] = {width * c * scale, width * s * scale, height * std::cos(angle + kQuarterTurn) * scale,
                           height * std::sin(angle + kQuarterTurn) * scale};
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  if (!std::all_of(steps, steps + 4, [](double v) { return std::fabs(v) <= kFloatMax; })) return false;
  g.columnX = static_cast<float>(steps[0]);
  g.columnY = static_cast<float>(steps[1]);
  g.rowX = static_cast<float>(steps[2]);
  g.rowY = static_cast<float>(steps[3]);
  // Everything below reads the steps back as the floats the cells are drawn
  // with.  Without the fence g++ 12's vectoriser has been seen to use the
  // unrounded doubles for some of them, which put the window of a far grid
  // tens of cells beside the cells it stands for.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // The grid is centred on the rectangle and shifted back by the offset:
  // texel corner (ox + width x n / 2, oy + height x n / 2) of the grid, its
  // halves truncated, lies on the centre.  The first corner lies as far
  // back from it as the float steps reach, so that the cells drawn from it
  // and the texels reckoned from the centre are the same grid.
  g.centreX = x1 + dx * 0.5;
  g.centreY = y1 + dy * 0.5;
  g.originU = ox + int64_t{width} * n / 2;
  g.originV = oy + int64_t{height} * n / 2;
  g.width = width;
  g.height = height;
  g.xPerU = double{g.columnX} / width;
  g.yPerU = double{g.columnY} / width;
  g.xPerV = double{g.rowX} / height;
  g.yPerV = double{g.rowY} / height;
  const double originU = static_cast<double>(g.originU), originV = static_cast<double>(g.originV);
  g.startX = g.centreX - originU * g.xPerU - originV * g.xPerV;
  g.startY = g.centreY - originU * g.yPerU - originV * g.yPerV;
  // The grid's own coordinates of a point: u columns and v rows from the
  // first corner.  A scale too large for them is refused like an infinite one.
  const double det = double{g.columnX} * g.rowY - double{g.columnY} * g.rowX;
  if (!AllFinite({g.startX, g.startY, det}) || !(det > 0.0)) return false;

  g.clip = Rect{x1, y1, x2, y2};
  if (drawArea != nullptr) g.clip = platform::intersect(g.clip, *drawArea);
  g.firstRow = g.rowEnd = g.firstColumn = g.columnEnd = 0;
  const double texelArea = g.xPerU * g.yPerV - g.yPerU * g.xPerV;
  g.uPerX = g.yPerV / texelArea;
  g.uPerY = -g.xPerV / texelArea;
  g.vPerX = -g.yPerU / texelArea;
  g.vPerY = g.xPerU / texelArea;
  g.reach = 0.0;
  g.clipULo = g.clipUHi = g.clipVLo = g.clipVHi = 0.0;
  if (!AllFinite({g.uPerX, g.uPerY, g.vPerX, g.vPerY})) return false;
  if (g.clip.empty()) return true;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double uLo = kInf, uHi = -kInf, vLo = kInf, vHi = -kInf;
  for (const int x : {g.clip.left, g.clip.right}) {
    for (const int y : {g.clip.top, g.clip.bottom}) {
      const double ax = x - g.centreX, ay = y - g.centreY;
      const double u = ax * g.uPerX + ay * g.uPerY, v = ax * g.vPerX + ay * g.vPerY;
      uLo = std::min(uLo, u);
      uHi = std::max(uHi, u);
      vLo = std::min(vLo, v);
      vHi = std::max(vHi, v);
    }
  }
  // The columns and rows those texels reach, from the centre's cell.
  const Axis across(width, n, g.originU), down(height, n, g.originV);
  // Each is counted against the limit below as the fewest cells a window
  // of the clip's reach holds wherever the grid lies, its reach and a cell
  // on each side, less a hair: a grid shifted by a fraction of a cell, as
  // the rounding of its steps over a far first corner shifts it, counts no
  // more.
  auto cellsAlong = [](const Axis& axis, double lo, double hi, int64_t* first, int64_t* end) {
    const double centre = static_cast<double>(axis.first), within = static_cast<double>(axis.within);
    const double from = centre + (within + lo) / axis.side, to = centre + (within + hi) / axis.side;
    CellRange(from, to, axis.cells, first, end);
    const auto window = static_cast<double>(*end - *first);
    return std::clamp(to - from + 2.0 - kCountSlack, std::max(0.0, window - 1.0), window);
  };
  const double counted =
      cellsAlong(across, uLo, uHi, &g.firstColumn, &g.columnEnd) * cellsAlong(down, vLo, vHi, &g.firstRow, &g.rowEnd);
  // The clip and a margin of kPartMargin pixels round it.
  const double marginU = kPartMargin * (std::fabs(g.uPerX) + std::fabs(g.uPerY));
  const double marginV = kPartMargin * (std::fabs(g.vPerX) + std::fabs(g.vPerY));
  g.clipULo = uLo - marginU;
  g.clipUHi = uHi + marginU;
  g.clipVLo = vLo - marginV;
  g.clipVHi = vHi + marginV;
  // A cell that meets the clip has its corners within a step across and a
  // step down of it.
  g.reach = std::fabs(double{g.columnX}) + std::fabs(double{g.columnY}) + std::fabs(double{g.rowX}) +
            std::fabs(double{g.rowY});
  // Cells one pixel a side, at any angle, meet at most (w + h + 4)^2 of a
  // window over a w x h area: finer cells would show less than a pixel each.
  return counted <= TileFillWindowLimit(g.clip);
}
