// The grid of a tile fill, shared by both back ends: a rectangle covered by
// an odd number of cells a side of one graph, offset, scaled and turned,
// centred on the rectangle.  Only the cells that meet the rectangle's part
// inside the draw area are handed on, however many the grid has; or, for a
// back end that draws the fill pixel by pixel, where in its cell each
// pixel lies.
#pragma once

#include <cstdint>

#include "engine/base/engine_types.h"

// The corners of one cell as the drawing takes them: top-left, top-right,
// bottom-left, bottom-right.
struct TileFillCell {
  float x[4], y[4];
};

struct TileFillGrid {
  Rect clip;               // the rectangle, ordered, cut to the draw area
  int64_t cells;           // per side, odd
  double startX, startY;   // the top-left corner of cell (0, 0)
  float columnX, columnY;  // from one cell to the next in a row
  float rowX, rowY;        // from one row to the next
  // The cells that may meet `clip`: rows firstRow .. rowEnd - 1 and, in
  // each, columns firstColumn .. columnEnd - 1 (none when `clip` is empty).
  int64_t firstRow, rowEnd, firstColumn, columnEnd;

  // A cell's corners, each reckoned in doubles from the first cell's and
  // kept as a float: the cells around a corner share it exactly.
  TileFillCell Cell(int64_t row, int64_t column) const;
  // Whether the cell covers any of `clip`.
  bool Meets(const TileFillCell& cell) const;
  // The cells of the window: those that may meet `clip`.
  double WindowCells() const {
    return static_cast<double>(rowEnd - firstRow) * static_cast<double>(columnEnd - firstColumn);
  }
  // Where the point (x, y) of `clip` lies in its cell: `across` the cell
  // from its left edge and `down` from its top edge, each in [0, 1).
  // False when no cell of the grid holds it.
  bool Locate(double x, double y, double* across, double* down) const;

  // The first corner of the window's first cell, unrounded, and the area
  // of a cell; Locate reckons from them.
  double windowX, windowY, cellArea;
};

// Plans the fill of (x1, y1)-(x2, y2) with a graph of width x height inside
// `drawArea` (null: nowhere cut); a scale not above 0 becomes 0.0001.
// False, with nothing to draw, for a graph without size, a scale or angle
// that is NaN or infinite (or makes the grid's steps so), or cells so small
// that more of them may meet the draw area than both 1024 x 1024 and
// (w + h + 4)^2 for a w x h area, the most that cells a pixel a side may
// meet at any angle, held to that of a 640 x 480 area (a grid of at most
// 1024 a side is never refused).
bool PlanTileFill(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle, int width,
                  int height, const Rect* drawArea, TileFillGrid* grid);
