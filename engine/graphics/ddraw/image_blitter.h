// The software image blitter of the DirectDraw back end: draws one graph
// piece at a position of the current draw target.
#pragma once

int G_DDraw_DrawGraph(int x, int y, int piece, int transparent);
