// DirectDraw slots that draw lists: tile maps, tile fills, vertex lists and
// point lists.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/graphics/draw_records.h"
#include "engine/graphics/graph_handle.h"

// Graphs of `graphs` picked by `map` (rows `pitch` entries apart; a negative
// entry is an empty cell), each cell the size of graphs[0]; 0, or -1 for a
// missing array.
int G_DDraw_DrawTileMap(int x, int y, int columns, int rows, const int* map, int pitch, int reserved,
                        GraphRecord** graphs, int trans);
// `graph` repeated over the rectangle, offset, scaled and turned, each cell
// that meets the draw area through this half's stretched or free-cornered
// graph slot; 0, or -1 for a missing graph or a grid PlanTileFill refuses.
int G_DDraw_DrawTileGraph(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle,
                          GraphRecord* graph, int trans);
// The points inside the draw area written as they stand; 0, or -1 when the
// target is a graph only Direct3D renders or there is no DirectDraw object.
int G_DDraw_DrawPixel(const PointRecord* points, int count);

// The vertices as points, lines (lists, strips) or triangles (lists, strips,
// fans; textured from `graph`'s first piece, else each filled with its
// first vertex's colour); positions truncated toward zero.  0, also when
// nothing is drawn (a count of 0 or less, an unknown type); -1 without a
// DirectDraw object, for a graph without a valid piece, or when the draw
// target is a graph only Direct3D renders.
int G_DDraw_DrawPrimitive(const TexVertex* vertices, int count, int type, GraphRecord* graph, int transparent);

// A float coordinate truncated toward zero, held to the int range (NaN
// gives 0).
inline int TruncatedCoordinate(double v) {
  if (!(v == v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}
