// Pictures loaded as device-independent bitmaps.
#pragma once

namespace platform {
struct Bitmap;
}

struct DIBGraphInfo {
  int width;
  int height;
  int pitch;         // bytes from one row in memory to the next
  int bitsPerPixel;
  const void* pixels;
};

// Loads a picture file as a bitmap; null when it cannot be loaded.
platform::Bitmap* CreateDIBGraphFromFile(const char* path, int mirror, const void* wantedFormat);
int GetDIBGraphInfo(platform::Bitmap* bitmap, DIBGraphInfo* info);
int DeleteDIBGraph(platform::Bitmap* bitmap);
