// Least forms of the graphics core's services still to come: pictures as
// bitmaps, and the reload of graphs after a display loss.
#include "engine/graphics/gdi_picture.h"
#include "engine/graphics/graph_restore.h"

int RestoreGraph(int) { return 0; }
int RestoreAllGraphs() { return 0; }
int ReloadGraphsFromFiles() { return 0; }
platform::Bitmap* CreateDIBGraphFromFile(const char*, int, const void*) { return nullptr; }
int GetDIBGraphInfo(platform::Bitmap*, DIBGraphInfo*) { return -1; }
int DeleteDIBGraph(platform::Bitmap*) { return 0; }
