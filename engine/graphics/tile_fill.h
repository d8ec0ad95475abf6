// The grid of a tile fill, shared by both back ends: a rectangle covered by
// an odd number of cells a side of one graph, offset, scaled and turned,
// centred on the rectangle.
#pragma once

#include "engine/base/engine_types.h"

struct TileFillGrid {
  Rect area;               // the rectangle, ordered
  int cells;               // per side, odd
  float startX, startY;    // the first cell's top-left corner
  float columnX, columnY;  // from one cell to the next in a row
  float rowX, rowY;        // from one row to the next
};

// Plans the fill of (x1, y1)-(x2, y2) with a graph of width x height; a
// scale not above 0 becomes 0.0001.  False, with nothing to draw, when the
// cell count exceeds 1024 a side or is not finite (a tiny scale would ask
// for an unbounded number of cells), or the graph has no size.
bool PlanTileFill(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle, int width,
                  int height, TileFillGrid* grid);
