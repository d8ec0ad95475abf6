// Classifying a screen's pixel layout and building the generic 16-bit layout
// from a pixel format.
#include "engine/graphics/pixel/pixel_layout.h"

#include "platform/channel_mask.h"

namespace {

// Position and width are taken from the mask itself (its lowest set bit and
// the run of set bits from there), cut to 16 bits, so that every shift the
// rules make stays inside the word.
ChannelField FieldOf(uint32_t mask) {
  ChannelField f{};
  f.mask = mask & 0xFFFFu;
  if (f.mask == 0) return f;
  const platform::ChannelRun run = platform::measureChannelMask(f.mask, 16);
  f.shift = run.shift;
  f.width = run.width;
  f.max = (1u << f.width) - 1u;
  return f;
}

}  // namespace

Generic16Layout MakeGeneric16Layout(const PixelFormat& format) {
  Generic16Layout g{};
  g.red = FieldOf(format.redMask);
  g.green = FieldOf(format.greenMask);
  g.blue = FieldOf(format.blueMask);
  uint32_t all = g.red.mask | g.green.mask | g.blue.mask;
  for (int j = 0; j < 5; ++j) {
    g.sumMask[j] = ((g.red.mask >> j) & g.red.mask) | ((g.green.mask >> j) & g.green.mask) |
                   ((g.blue.mask >> j) & g.blue.mask);
  }
  g.guard = 0;
  g.lowBits = 0;
  for (const ChannelField* c : {&g.red, &g.green, &g.blue}) {
    if (c->mask == 0) continue;
    g.guard |= 1u << (c->width + c->shift);
    g.lowBits |= 1u << c->shift;
  }
  g.lowMask = all & ~g.guard;
  g.fillShift = g.red.width;
  return g;
}
