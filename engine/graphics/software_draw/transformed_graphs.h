// The DirectDraw half's drawing of a graph onto four free corners (as two
// triangles), scaled and turned about a centre (an inverse mapping over
// the box that bounds the turned picture), and repeated over a tile fill's
// grid pixel by pixel: the frame around the walks (refusals, the box, the
// copies, the locks) and the walks themselves.
#pragma once

#include "engine/base/engine_types.h"

struct GraphRecord;
struct TileFillGrid;

// Corner 1 gets the graph's top-left texel corner, 2 its top-right, 3 its
// bottom-left, 4 its bottom-right; cut to `clip` (null: the draw area).  0
// after drawing or when the box misses the clip; -1 when the software draw
// or the graph's piece is refused.
int G_DDraw_DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GraphRecord* graph,
                          int transparent, const Rect* clip = nullptr);

// The same with float corners, each truncated toward zero; -1 for a corner
// that is not finite or lies outside the int range.
int G_DDraw_DrawModiGraphFloat(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                               GraphRecord* graph, int transparent);

// The graph scaled and turned by `angle` radians (clockwise on the screen)
// about (x, y); with `turn` set, mirrored left to right as a free quad.  A
// scale of 0, a scale or angle that is not finite, or a picture too large
// for the arithmetic draws nothing and answers 0.
int G_DDraw_DrawRotaGraph(int x, int y, double scale, double angle, GraphRecord* graph, int transparent, int turn);

// The tile fill planned as `grid` with the graph, each pixel of the grid's
// clip taking the texel under its centre, each written once.  0 after
// drawing or when nothing is left to draw; -1 when the software draw or the
// graph's piece is refused.
int DrawTileFillPixels(const TileFillGrid& grid, GraphRecord* graph, int transparent);
