// A device context over a surface's pixels, as a display surface hands one
// out for GDI drawing: the surface stays locked while the context lives, and
// an 8-bit surface is read and written through its palette (or a given one
// when it has none).
#pragma once

#include <array>
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/surface.h"

namespace platform {

class Palette;

class SurfaceDC {
 public:
  // Locks the surface; `ok()` is false when it cannot be locked.
  explicit SurfaceDC(Surface& surface, const Palette* fallbackPalette = nullptr);
  ~SurfaceDC();
  SurfaceDC(const SurfaceDC&) = delete;
  SurfaceDC& operator=(const SurfaceDC&) = delete;

  bool ok() const { return locked_; }
  // Why the lock failed (Ok when it did not).
  SurfaceResult lockResult() const { return lockResult_; }
  gdi::DeviceContext* dc() { return locked_ ? &dc_ : nullptr; }

 private:
  Surface& surface_;
  bool locked_ = false;
  SurfaceResult lockResult_ = SurfaceResult::Ok;
  std::array<uint32_t, 256> colors_{};
  gdi::DeviceContext dc_;
};

}  // namespace platform
