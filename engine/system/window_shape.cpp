// The window's shape from a picture, the mouse cursor, the names of files
// dropped on the window, and the remembered draw area.
#include "engine/system/window_shape.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/gdi_picture.h"
#include "engine/system/main_window_state.h"
#include "platform/bitmap.h"
#include "platform/region.h"
#include "platform/window.h"

namespace {

// A pixel counts as set when any of its bytes is non-zero.
bool PixelIsSet(const unsigned char* p, int bytesPerPixel) {
  // Every byte counts, so in a 32-bit picture a non-zero fourth byte alone makes the pixel set.
  for (int i = 0; i < bytesPerPixel; ++i) {
    if (p[i] != 0) return true;
  }
  return false;
}

}  // namespace

// Null drops the stored shape. A picture that cannot be loaded returns -1 and leaves the earlier
// shape as it was.
int SetWindowShapeFromFile(const char* fileName) {
  MainWindowState& s = MainWindow();
  if (fileName == nullptr) {
    delete s.settings.shapeRegion;
    s.settings.shapeRegion = nullptr;
    return 0;
  }
  platform::gdi::Bitmap* picture = CreateDIBGraphFromFile(fileName, 0, nullptr);
  if (picture == nullptr) return -1;
  // The bit count becomes bytes per pixel, 24 giving 3; a depth below 8 bits gives 0, for which
  // the region comes back empty.
  platform::Region* region = BuildRegionFromPixels(picture->width(), picture->height(), picture->bits(),
                                                   picture->rowBytes(), picture->bitCount() / 8);
  delete picture;
  delete s.settings.shapeRegion;
  // The settings own the region. If there is no window yet, the window procedure applies it on the
  // create message.
  s.settings.shapeRegion = region;
  if (s.mainWindow != kNoWindow) platform::setWindowRegion(s.mainWindow, region, true);
  return 0;
}

// Turns each horizontal run of set pixels into a rectangle one row high. Unusable input gives an
// empty region, not null, so the caller has a region to delete in every case.
platform::Region* BuildRegionFromPixels(int width, int height, const void* pixels, int pitch, int bytesPerPixel) {
  auto* region = new platform::Region();
  if (pixels == nullptr || width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4) return region;
  const auto* base = static_cast<const unsigned char*>(pixels);
  for (int y = 0; y < height; ++y) {
    // Widened before multiplying, so large pictures do not overflow int.
    const unsigned char* row = base + static_cast<ptrdiff_t>(y) * pitch;
    int runStart = -1;
    for (int x = 0; x < width; ++x) {
      bool set = PixelIsSet(row + static_cast<ptrdiff_t>(x) * bytesPerPixel, bytesPerPixel);
      if (set && runStart < 0) runStart = x;
      // The right edge is exclusive: in a row 0 1 1 0 0 1 the first run becomes x 1 to 3, and the
      // last, 5 to 6, is closed after the loop.
      if (!set && runStart >= 0) {
        region->addRect(Rect{runStart, y, x, y + 1});
        runStart = -1;
      }
    }
    if (runStart >= 0) region->addRect(Rect{runStart, y, width, y + 1});
  }
  return region;
}

int SetCursorShown(int shown) {
  MainWindowState& s = MainWindow();
  if (s.cursorShown == shown) return 0;
  s.cursorShown = shown;
  // The system keeps a display counter and shows the cursor while it is 0 or more, so one call may
  // not be enough; each loop runs until the sign has changed.
  if (shown) {
    while (platform::showCursor(true) < 0) {
    }
  } else {
    while (platform::showCursor(false) >= 0) {
    }
  }
  platform::postMessage(s.mainWindow, platform::msg::SetCursor, s.mainWindow, 0);
  return 0;
}

int ReleaseDroppedFiles() {
  MainWindowState& s = MainWindow();
  for (int i = 0; i < s.droppedFileCount; ++i) {
    // Matches the malloc in AddDroppedFile.
    std::free(s.droppedFiles[i]);
    s.droppedFiles[i] = nullptr;
  }
  s.droppedFileCount = 0;
  return 0;
}

int StoreDrawAreaRect(const Rect* area) {
  if (area != nullptr) MainWindow().savedDrawArea = *area;
  return 0;
}

// Stores its own copy, terminator included; the name must not be null. A result of -1 makes the
// window procedure stop collecting.
int AddDroppedFile(const char* name) {
  MainWindowState& s = MainWindow();
  if (s.droppedFileCount >= kDroppedFileMax) return -1;
  size_t length = std::strlen(name);
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return -1;
  std::memcpy(copy, name, length + 1);
  s.droppedFiles[s.droppedFileCount++] = copy;
  return 0;
}
