// What every host shares about the display: the default list of full-screen
// modes, reading a frame's pixels as colours, and the do-nothing defaults of
// presentation for hosts without a screen.
#include <cstddef>

#include "platform/pixel/channel_mask.h"
#include "platform/host.h"

namespace platform {

namespace {

// Scales one channel of a pixel to 8 bits.
struct ChannelReader {
  explicit ChannelReader(uint32_t mask) : mask(mask) {
    if (mask == 0) return;
    shift = measureChannelMask(mask).shift;
    max = mask >> shift;
  }
  uint32_t read(uint32_t v) const { return mask == 0 ? 0 : ((v & mask) >> shift) * 255u / max; }
  uint32_t mask;
  int shift = 0;
  uint32_t max = 1;
};

}  // namespace

void frameToRgb(const FrameView& frame, uint32_t* out) {
  if (frame.pixels == nullptr || out == nullptr) return;
  int bytes = frame.bitsPerPixel / 8;
  ChannelReader red(frame.redMask);
  ChannelReader green(frame.greenMask);
  ChannelReader blue(frame.blueMask);
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* p = frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch;
    uint32_t* o = out + static_cast<size_t>(y) * static_cast<size_t>(frame.width);
    for (int x = 0; x < frame.width; ++x, p += bytes) {
      uint32_t v = 0;
      for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
      if (frame.bitsPerPixel == 8) {
        o[x] = frame.palette != nullptr ? (frame.palette[v & 0xFF] & 0xFFFFFFu) : 0;
      } else {
        o[x] = red.read(v) << 16 | green.read(v) << 8 | blue.read(v);
      }
    }
  }
}

bool Host::offersDisplayMode(const DisplayModeInfo& mode) {
  constexpr int kLargest = 4096;
  bool knownDepth = mode.bitsPerPixel == 8 || mode.bitsPerPixel == 16 || mode.bitsPerPixel == 32;
  bool size = mode.width > 0 && mode.height > 0 && mode.width <= kLargest && mode.height <= kLargest;
  return knownDepth && size && (mode.refreshHz == 0 || mode.refreshHz == desktop().refreshHz);
}

void Host::presentFrame(const FrameView&) {}

void Host::awaitFrameReads() {}

std::shared_ptr<uint8_t> Host::sharedFrameMemory(size_t) { return nullptr; }

void Host::setFullScreen(bool, int, int) {}

}  // namespace platform
