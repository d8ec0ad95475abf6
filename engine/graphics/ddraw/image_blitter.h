// The software image blitter of the DirectDraw back end: draws one graph
// piece at a position of the current draw target.
#pragma once

struct GraphRecord;

int G_DDraw_DrawGraph(int x, int y, int piece, int transparent);
// Slot 14 of the DirectDraw half: the graph's first piece at (x, y), after the
// pending Direct3D batch was drawn.
int G_DDraw_DrawGraphSlot(int x, int y, GraphRecord* graph, int transparent);
