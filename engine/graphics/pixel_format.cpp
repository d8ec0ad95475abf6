// Building and comparing pixel formats.
#include "engine/graphics/pixel_format.h"

#include "platform/pixel/channel_mask.h"

namespace {

// Width and shift of the run of set bits that starts at the mask's lowest bit.
void MeasureMask(uint32_t mask, uint8_t* width, uint8_t* shift) {
  // A mask of 0xF800 comes back as width 5 and shift 11. Neither number can exceed 32, so the
  // narrowing to a byte loses nothing.
  const platform::ChannelRun run = platform::measureChannelMask(mask);
  *width = static_cast<uint8_t>(run.width);
  *shift = static_cast<uint8_t>(run.shift);
}

}  // namespace

int SetPixelFormat24(PixelFormat* format) {
  *format = PixelFormat{};
  // Only the colour fields are set from here on. The alpha width, shift and mask keep the zeros of
  // the reset above, and a zero width is what marks a format without alpha.
  format->bitsPerPixel = 24;
  format->bytesPerPixel = 3;
  format->redWidth = format->greenWidth = format->blueWidth = 8;
  format->redShift = 16;
  format->greenShift = 8;
  format->blueShift = 0;
  format->redMask = 0xFF0000;
  format->greenMask = 0x00FF00;
  format->blueMask = 0x0000FF;
  return 0;
}

int SetPixelFormat8(PixelFormat* format) {
  *format = PixelFormat{};
  format->bitsPerPixel = 8;
  format->bytesPerPixel = 1;
  // All four channels share shift 0 from the reset and the same mask, so they lie on top of each
  // other in the one byte.
  format->redWidth = format->greenWidth = format->blueWidth = format->alphaWidth = 8;
  format->redMask = format->greenMask = format->blueMask = format->alphaMask = 0xFF;
  return 0;
}

int BuildPixelFormatFromMasks(PixelFormat* format, int bits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                              uint32_t alphaMask) {
  *format = PixelFormat{};
  format->bitsPerPixel = static_cast<uint8_t>(bits);
  // The division drops a remainder: 16 gives 2 bytes, but 15 would give 1, so a 5-5-5 format has
  // to be passed as 16 bits.
  format->bytesPerPixel = static_cast<uint8_t>(bits / 8);
  format->redMask = redMask;
  format->greenMask = greenMask;
  format->blueMask = blueMask;
  format->alphaMask = alphaMask;
  // A mask with a gap is stored whole, yet its width counts only the lowest run: 0xF0F gives width
  // 4 and shift 0.
  MeasureMask(redMask, &format->redWidth, &format->redShift);
  MeasureMask(greenMask, &format->greenWidth, &format->greenShift);
  MeasureMask(blueMask, &format->blueWidth, &format->blueShift);
  MeasureMask(alphaMask, &format->alphaWidth, &format->alphaShift);
  return 0;
}

int IsSamePixelFormat(const PixelFormat* a, const PixelFormat* b) {
  // Widths, shifts and the byte count are left out because BuildPixelFormatFromMasks derives them
  // from the values compared here.
  return a->bitsPerPixel == b->bitsPerPixel && a->redMask == b->redMask && a->greenMask == b->greenMask &&
                 a->blueMask == b->blueMask && a->alphaMask == b->alphaMask
             ? 1
             : 0;
}
