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

}  // namespace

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

bool TileFillGrid::Locate(double x, double y, double* across, double* down) const {
  const double ax = x - windowX, ay = y - windowY;
  const double u = (ax * rowY - ay * rowX) / cellArea, v = (ay * columnX - ax * columnY) / cellArea;
  const double column = std::floor(u), row = std::floor(v);
  if (!AllFinite({u, v}) || column + static_cast<double>(firstColumn) < 0.0 ||
      column + static_cast<double>(firstColumn) >= static_cast<double>(cells) ||
      row + static_cast<double>(firstRow) < 0.0 || row + static_cast<double>(firstRow) >= static_cast<double>(cells)) {
    return false;
  }
  // A point a hair before a cell's edge may round onto it.
  constexpr double kBelowOne = 1.0 - std::numeric_limits<double>::epsilon() / 2;
  *across = std::min(u - column, kBelowOne);
  *down = std::min(v - row, kBelowOne);
  return true;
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
  const double px = static_cast<double>(-ox - int64_t{width} * n / 2) * scale;
  const double py = static_cast<double>(-oy - int64_t{height} * n / 2) * scale;
  g.startX = x1 + dx * 0.5 + px * c - py * s;
  g.startY = y1 + dy * 0.5 + py * c + px * s;
  // The grid's own coordinates of a point: u columns and v rows from the
  // first corner.  A scale too large for them is refused like an infinite one.
  const double det = double{g.columnX} * g.rowY - double{g.columnY} * g.rowX;
  if (!AllFinite({g.startX, g.startY, det}) || !(det > 0.0)) return false;

  g.cellArea = det;
  g.clip = Rect{x1, y1, x2, y2};
  if (drawArea != nullptr) g.clip = platform::intersect(g.clip, *drawArea);
  g.firstRow = g.rowEnd = g.firstColumn = g.columnEnd = 0;
  g.windowX = g.startX;
  g.windowY = g.startY;
  if (g.clip.empty()) return true;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double uLo = kInf, uHi = -kInf, vLo = kInf, vHi = -kInf;
  for (const int x : {g.clip.left, g.clip.right}) {
    for (const int y : {g.clip.top, g.clip.bottom}) {
      const double ax = x - g.startX, ay = y - g.startY;
      const double u = (ax * g.rowY - ay * g.rowX) / det, v = (ay * g.columnX - ax * g.columnY) / det;
      uLo = std::min(uLo, u);
      uHi = std::max(uHi, u);
      vLo = std::min(vLo, v);
      vHi = std::max(vHi, v);
    }
  }
  CellRange(uLo, uHi, n, &g.firstColumn, &g.columnEnd);
  CellRange(vLo, vHi, n, &g.firstRow, &g.rowEnd);
  const double r = static_cast<double>(g.firstRow), k = static_cast<double>(g.firstColumn);
  g.windowX = g.startX + r * g.rowX + k * g.columnX;
  g.windowY = g.startY + r * g.rowY + k * g.columnY;
  // Cells one pixel a side, at any angle, meet at most (w + h + 4)^2 of a
  // window over a w x h area: finer cells would show less than a pixel each.
  const double shown = static_cast<double>(int64_t{g.clip.right} - g.clip.left) +
                       static_cast<double>(int64_t{g.clip.bottom} - g.clip.top) + 4.0;
  return g.WindowCells() <= std::max(kWindowCellsMax, std::min(shown * shown, kPixelCellsMax));
}
