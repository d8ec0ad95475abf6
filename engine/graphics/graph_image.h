// A picture in memory: its format, size and rows of pixels (top-down, one
// heap block owned by whoever filled the record).
#pragma once

#include <cstdint>

#include "engine/graphics/pixel_format.h"

struct GraphImage {
  PixelFormat format;
  int width;
  int height;
  int pitch;
  void* pixels;  // from std::malloc
};

// Frees the pixels when present and clears the whole record.
int FreeGraphImagePixels(GraphImage* image);
// The pixel at (x, y) as 0xAARRGGBB, each channel's top bit at bit 7 of its
// byte (alpha 0 without alpha bits); 0 without pixels or outside the picture.
uint32_t GetImagePixel(const GraphImage* image, int x, int y);
