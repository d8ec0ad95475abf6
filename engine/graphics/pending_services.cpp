// Least forms of the graphics core's services still to come: the reload of
// graphs after a display loss.
#include "engine/graphics/graph_restore.h"

int RestoreGraph(int) { return 0; }
int RestoreAllGraphs() { return 0; }
int ReloadGraphsFromFiles() { return 0; }
