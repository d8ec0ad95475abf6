// A picture in memory: its format, size and rows of pixels (top-down, one
// heap block owned by whoever filled the record).
#pragma once

#include "engine/graphics/pixel_format.h"

struct GraphImage {
  PixelFormat format;
  int width;
  int height;
  int pitch;
  void* pixels;
};

// Frees the pixels when present and clears the whole record.
int FreeGraphImagePixels(GraphImage* image);
