// Small services of the main window: its shape from a picture, the mouse
// cursor, dropped file names and the remembered draw area.
#pragma once

#include "engine/base/engine_types.h"
#include "engine/engine.h"

namespace platform {
class Region;
}

// A new region of the pixels that count as set; the caller owns it.
platform::Region* BuildRegionFromPixels(int width, int height, const void* pixels, int pitch, int bytesPerPixel);
int SetCursorShown(int shown);
int ReleaseDroppedFiles();
int StoreDrawAreaRect(const Rect* area);
// Adds a dropped file name (the window procedure's collection step); -1 when
// the list is full or memory runs out.
int AddDroppedFile(const char* name);
