// DirectDraw slots that draw lists: tile maps, tile fills and point lists.
#pragma once

#include <cstdint>

#include "engine/graphics/graph_handle.h"

// One point of a point list: its position in draw-area pixels, a screen
// pixel value written as it stands, and an alpha that drawing does not read.
struct PointRecord {
  int x, y;
  uint32_t color;
  int alpha;
};

// Graphs of `graphs` picked by `map` (rows `pitch` entries apart; a negative
// entry is an empty cell), each cell the size of graphs[0]; 0, or -1 for a
// missing array.
int G_DDraw_DrawTileMap(int x, int y, int columns, int rows, const int* map, int pitch, int reserved,
                        GraphRecord** graphs, int trans);
// `graph` repeated over the rectangle, offset, scaled and turned, each cell
// through this half's stretched or free-cornered graph slot; 0, or -1 for a
// missing graph or more than 1024 cells a side.
int G_DDraw_DrawTileGraph(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle,
                          GraphRecord* graph, int trans);
// The points inside the draw area written as they stand; 0, or -1 when the
// target is a graph only Direct3D renders or there is no DirectDraw object.
int G_DDraw_DrawPixel(const PointRecord* points, int count);
