// Bringing graphs back after the display was lost: restoring lost surfaces in
// place, and loading every lost graph again from the picture it came from.
#pragma once

int RestoreGraph(int handle);
int RestoreAllGraphs();
int ReloadGraphsFromFiles();
