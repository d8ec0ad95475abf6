// Slot 15 of the DirectDraw half: a graph drawn stretched or mirrored into a
// rectangle of the draw target.
#pragma once

#include "engine/base/engine_types.h"

struct GraphRecord;

// The first piece of `graph` scaled into (x1, y1)-(x2, y2), right and bottom
// exclusive, mirrored on an axis whose corners come in reverse order, cut to
// `clip` (null: the draw area).  0
// when drawn (or when nothing was to be drawn), -1 when refused, or the
// blitter's result for an unscaled, unmirrored draw.
int G_DDraw_DrawExtendGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int transparent,
                            const Rect* clip = nullptr);
