// The grid of a tile fill, shared by both back ends: a rectangle covered by
// an odd number of cells a side of one graph, offset, scaled and turned,
// centred on the rectangle.  Only the cells that meet the rectangle's part
// inside the draw area are handed on, however many the grid has; cells so
// large that their corners lie far off are handed on as the parts of them
// that cover it; and a back end that draws the fill pixel by pixel learns
// which texel lies under each pixel, in runs along a row.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/base/engine_types.h"

// The corners of one cell as the drawing takes them: top-left, top-right,
// bottom-left, bottom-right.
struct TileFillCell {
  float x[4], y[4];
};

// Pixels of one row that lie in one cell (at most 256 of them where
// positions are stepped), with the texel position in the graph under the
// first and the step to each next one.  Along an axis
// whose texels are so long on the row that stepping would not keep their
// edges to the pixel, the run keeps to one texel: its position there is
// the texel's centre and its step 0.
struct TileFillRun {
  int x, count;
  double gx, gy;
  double stepX, stepY;
};

// A part of the fill handed on as one quad: its corners and the texels of
// the graph it shows, from (left, top) to (right, bottom).
struct TileFillPart {
  TileFillCell corners;
  double left, top, right, bottom;
};

// How far from the clip, in pixels, the corners of cells handed on whole
// may lie: a float corner there, within a screen's reach, still places an
// edge to about a hundredth of a pixel.  Cells reaching farther are handed on as parts, or drawn pixel by
// pixel.
constexpr double kTileFillCellReach = 16384.0;

struct TileFillGrid {
  Rect clip;               // the rectangle, ordered, cut to the draw area
  int64_t cells;           // per side, odd
  double startX, startY;   // the top-left corner of cell (0, 0)
  float columnX, columnY;  // from one cell to the next in a row
  float rowX, rowY;        // from one row to the next
  // The cells that may meet `clip`: rows firstRow .. rowEnd - 1 and, in
  // each, columns firstColumn .. columnEnd - 1 (none when `clip` is empty).
  int64_t firstRow, rowEnd, firstColumn, columnEnd;
  // How far, in pixels, a corner of a cell that meets `clip` may lie from
  // it.  Cells whose corners lie far off are not handed on whole: a float
  // corner, or an int one, no longer places their edges to the pixel where
  // they cross the clip.
  double reach;

  // A cell's corners, each reckoned in doubles from the first cell's and
  // kept as a float: the cells around a corner share it exactly.
  TileFillCell Cell(int64_t row, int64_t column) const;
  // Whether the cell covers any of `clip`.
  bool Meets(const TileFillCell& cell) const;
  // The cells of the window: those that may meet `clip`.
  double WindowCells() const {
    return static_cast<double>(rowEnd - firstRow) * static_cast<double>(columnEnd - firstColumn);
  }

  // The parts of the cells that cover `clip` and a margin of two pixels
  // round it, for cells whose corners lie far off: one for each cell, or,
  // where a texel spans many pixels, one for each texel, so that no float
  // texture coordinate has to place a texel's edge.  Neighbouring parts
  // share their corners exactly.
  void ForEachPart(const std::function<void(const TileFillPart&)>& part) const;

  // Where the pixel whose centre is (x, y) lies in the graph: the texel
  // position (gx, gy), each from 0 up to the graph's width or height.
  // False when no cell of the grid holds it.
  bool Locate(double x, double y, double* gx, double* gy) const;
  // The run of row y from pixel x, ending before `end`; false when pixel x
  // lies in no cell of the grid (the run is then that pixel alone).
  bool RunAt(int y, int x, int end, TileFillRun* run) const;
  // The texels under the pixels of row y from x up to `end`, each the one
  // Locate finds (the whole parts of its position): texelX[i] and
  // texelY[i] for pixel x + i, texelX[i] -1 where no cell holds the pixel.
  // The pixels are stepped along the row, the cell and texel of each found
  // from the last one's where they lie near.
  void TexelsOfRow(int y, int x, int end, int* texelX, int* texelY) const;

  // The grid as a plane of texels, reckoned from the rectangle's centre
  // (centreX, centreY), where the grid's texel corner (originU, originV)
  // lies (in column originU / width, at texel originU % width of it, and
  // the same down): far cells are placed to the pixel from there, where
  // the first corner, a sum of terms far larger than the rectangle, is not.
  double centreX, centreY;
  int64_t originU, originV;
  int width, height;                  // the graph's
  double uPerX, uPerY, vPerX, vPerY;  // texels a pixel along x and along y
  double xPerU, yPerU, xPerV, yPerV;  // pixels a texel across and down
  // `clip` with a margin of two pixels, in texels from the centre.
  double clipULo, clipUHi, clipVLo, clipVHi;
};

// The most cells the window of a fill of `clip` may hold: as many as a
// grid of 1024 a side has, or as many as cells a pixel a side may meet
// over it at any angle, (w + h + 4)^2, held to that of a 640 x 480 area,
// whichever is more.
double TileFillWindowLimit(const Rect& clip);

// Whether TexelsOfRow finds each pixel's texel through Locate, pixel by
// pixel, instead of stepping along the row: the way the stepping is
// measured against (bench/tile_fill_bench.cpp).  Off unless set.
void LocateTileFillRowsPixelByPixel(bool on);

// Plans the fill of (x1, y1)-(x2, y2) with a graph of width x height inside
// `drawArea` (null: nowhere cut); a scale not above 0 becomes 0.0001.
// False, with nothing to draw, for a graph without size, a scale or angle
// that is NaN or infinite (or makes the grid's steps so), or cells so small
// that more of them may meet the draw area than TileFillWindowLimit (a
// grid of at most 1024 a side is never refused), counted as the fewest
// that a window of the area's reach holds wherever the grid lies, and no
// fewer than a row and a column less than the window found.
bool PlanTileFill(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle, int width,
                  int height, const Rect* drawArea, TileFillGrid* grid);
