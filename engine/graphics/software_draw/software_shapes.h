// The shape operations of the DirectDraw back end, drawn in software into
// the locked destination with the current blend state and clipped to the
// draw area: the single pixel, the filled box, the line, the rectangle
// outline, the list of raw-coloured lines, the circle, the ellipse and the
// triangle.  Each answers 0 when it ran (also when it drew nothing) and -1
// when the draw target is a graph only Direct3D renders or there is no
// DirectDraw object, or for its own refusals.
#pragma once

#include <cstdint>

#include "engine/graphics/draw_records.h"

// One pixel with the exact blend rules; -1 also for a pixel outside the
// draw area.
int G_DDraw_DestPixel(int x, int y, int color);
// The box [x1, x2) x [y1, y2).
int G_DDraw_DrawFillBox(int x1, int y1, int x2, int y2, int color);
// From (x1, y1) towards (x2, y2), the end point excluded.
int G_DDraw_DrawLine(int x1, int y1, int x2, int y2, int color);
// The outline of [x1, x2) x [y1, y2) as four lines.
int G_DDraw_DrawRectOutline(int x1, int y1, int x2, int y2, int color);
// Lines in their own pixel values, neither scaled nor blended.
int G_DDraw_DrawLineList(const LineRecord* lines, int count);
// A circle of radius r around (x, y), filled when `fill` is non-zero.
int G_DDraw_DrawCircle(int x, int y, int r, int color, int fill);
// An axis-aligned ellipse; the radii's signs are ignored, a zero radius (or
// one beyond 46340) is refused with -1.
int G_DDraw_DrawOval(int x, int y, int rx, int ry, int color, int fill);
// A triangle: its outline in the raw colour, or filled with the blend state.
int G_DDraw_DrawTriangleShape(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill);
