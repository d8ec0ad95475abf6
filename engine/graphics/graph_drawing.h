// The image and text drawing front end (its calls are declared in engine.h):
// each checks the stopped flag, the draw area and the handle, waits while the
// window is inactive, and calls the slot of the graph's half of the
// drawing-operation table with the mask steps around it.  Here: the overlay
// of a movie shown on the screen.
#pragma once

#include "engine/engine.h"

struct MovieRecord;

int ShowMovieOverlay(int x, int y, int scale, MovieRecord* movie, int show);
