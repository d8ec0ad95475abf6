// Freeing a picture's pixels and reading one of its pixels.
#include "engine/graphics/graph_image.h"

#include <cstddef>
#include <cstdlib>

namespace {

// A channel's value with its top bit moved to bit 7 + `byteShift`.
uint32_t PlaceChannel(uint32_t pixel, uint32_t mask, int shift, int width, int byteShift) {
  // A missing channel gives 0 here, which also keeps the shift by 8 - width within the cases that
  // hold bits.
  if (width == 0) return 0;
  const uint32_t c = (pixel & mask) >> shift;
  // Narrow channels are shifted up without filling the low bits: a full 5-bit channel, 31, becomes
  // 248 and not 255. Wide ones lose their low bits: 1023 in 10 bits becomes 255.
  const uint32_t top = width <= 8 ? c << (8 - width) : c >> (width - 8);
  return (top & 0xFF) << byteShift;
}

}  // namespace

int FreeGraphImagePixels(GraphImage* image) {
  if (image == nullptr) return 0;
  // Clearing the record after the free makes a second call harmless, since std::free accepts null.
  std::free(image->pixels);
  *image = GraphImage{};
  return 0;
}

uint32_t GetImagePixel(const GraphImage* image, int x, int y) {
  if (image == nullptr || image->pixels == nullptr) return 0;
  if (x < 0 || y < 0 || x >= image->width || y >= image->height) return 0;
  const PixelFormat& f = image->format;
  const int bytes = f.bytesPerPixel;
  if (bytes < 1 || bytes > 4) return 0;
  const auto* p = static_cast<const uint8_t*>(image->pixels) + static_cast<ptrdiff_t>(y) * image->pitch +
                  static_cast<ptrdiff_t>(x) * bytes;
  uint32_t pixel = 0;
  // Bytes are gathered lowest first: F8 at the second byte of a 16-bit pixel gives 0xF800.
  for (int i = 0; i < bytes; ++i) pixel |= uint32_t{p[i]} << (8 * i);
  uint32_t v = PlaceChannel(pixel, f.blueMask, f.blueShift, f.blueWidth, 0) |
               PlaceChannel(pixel, f.greenMask, f.greenShift, f.greenWidth, 8) |
               PlaceChannel(pixel, f.redMask, f.redShift, f.redWidth, 16);
  if (f.alphaWidth != 0) v |= PlaceChannel(pixel, f.alphaMask, f.alphaShift, f.alphaWidth, 24);
  return v;
}
