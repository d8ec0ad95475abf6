// Least form of the DirectDraw renderer's image blitter until it stands: it
// draws nothing.
#include "engine/graphics/ddraw/image_blitter.h"

int G_DDraw_DrawGraph(int, int, int, int) { return 0; }
