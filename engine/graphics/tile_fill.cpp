// The grid of a tile fill: the cell count in double precision, held to
// 1024 a side, and the first corner shifted back by the offset.
#include "engine/graphics/tile_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {
constexpr double kCellsMax = 1024.0;
constexpr double kQuarterTurn = 1.5707963267948966;
}  // namespace

bool PlanTileFill(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle, int width,
                  int height, TileFillGrid* grid) {
  if (width <= 0 || height <= 0) return false;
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
  int n = static_cast<int>(cells);
  if (n % 2 == 0) ++n;
  if (n > kCellsMax) return false;
  const int ox = offsetX % width, oy = offsetY % height;
  const float s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
  grid->area = Rect{x1, y1, x2, y2};
  grid->cells = n;
  grid->columnX = static_cast<float>(width * c * scale);
  grid->columnY = static_cast<float>(width * s * scale);
  grid->rowX = static_cast<float>(height * std::cos(angle + kQuarterTurn) * scale);
  grid->rowY = static_cast<float>(height * std::sin(angle + kQuarterTurn) * scale);
  const double px = static_cast<double>(-ox - int64_t{width} * n / 2) * scale;
  const double py = static_cast<double>(-oy - int64_t{height} * n / 2) * scale;
  grid->startX = static_cast<float>(x1 + dx * 0.5 + px * c - py * s);
  grid->startY = static_cast<float>(y1 + dy * 0.5 + py * c + px * s);
  return true;
}
