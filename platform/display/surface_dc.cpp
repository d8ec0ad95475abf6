// Device contexts over locked surface pixels.
#include "platform/surface_dc.h"

#include "platform/palette.h"

namespace platform {

namespace {

// The view gets the addresses of the pixels and colours, so both must stay valid while it is used.
// The colour table is set for 8-bit pixels only.
gdi::PixelView viewOf(Surface& surface, void* pixels, int pitch, const uint32_t* colors) {
  gdi::PixelView v;
  v.top = static_cast<uint8_t*>(pixels);
  v.width = surface.width();
  v.height = surface.height();
  v.pitch = pitch;
  v.bitCount = surface.format().bitsPerPixel;
  v.redMask = surface.format().redMask;
  v.greenMask = surface.format().greenMask;
  v.blueMask = surface.format().blueMask;
  if (v.bitCount == 8) {
    v.colors = colors;
    v.colorCount = 256;
  }
  return v;
}

}  // namespace

SurfaceDC::SurfaceDC(Surface& surface, const Palette* fallbackPalette) : surface_(surface) {
  int pitch = 0;
  void* pixels = nullptr;
  lockResult_ = surface.lock(&pitch, &pixels);
  // locked_ stays unset here, so the destructor does not undo a lock that was never obtained.
  if (lockResult_ != SurfaceResult::Ok) return;
  locked_ = true;
  // The surface's own palette wins over the fallback. Entries are packed as 0xRRGGBB: red 0x12,
  // green 0x34, blue 0x56 give 0x123456.
  const Palette* palette = surface.palette() != nullptr ? surface.palette() : fallbackPalette;
  if (palette != nullptr) {
    for (int i = 0; i < 256; ++i) {
      const PaletteEntry& e = palette->entry(i);
      colors_[static_cast<size_t>(i)] =
          static_cast<uint32_t>(e.red) << 16 | static_cast<uint32_t>(e.green) << 8 | e.blue;
    }
  }
  dc_ = gdi::DeviceContext(viewOf(surface, pixels, pitch, colors_.data()));
}

SurfaceDC::~SurfaceDC() {
  if (locked_) surface_.unlock();
}

}  // namespace platform
