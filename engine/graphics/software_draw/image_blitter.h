// The software image blitter of the DirectDraw back end: draws one graph
// piece at a position of the current draw target.
#pragma once

#include <cstdint>

#include "engine/base/engine_types.h"

struct GraphRecord;

int G_DDraw_DrawGraph(int x, int y, int piece, int transparent);
// G_DDraw_DrawGraph cut to `clip` (draw-area coordinates, inside the draw
// area; null: the draw area) and modulated by `modulateColor` (null: the
// draw screen's modulation colour).
int DrawPieceClipped(int x, int y, int piece, int transparent, const Rect* clip, const uint32_t* modulateColor);
// Slot 14 of the DirectDraw half: the graph's first piece at (x, y), cut to
// `clip` (null: the draw area), after the pending Direct3D batch was drawn.
int G_DDraw_DrawGraphSlot(int x, int y, GraphRecord* graph, int transparent, const Rect* clip = nullptr);
