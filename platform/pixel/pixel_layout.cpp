// Building the generic 16-bit layout from its channel masks.
#include "platform/pixel/pixel_layout.h"

#include "platform/pixel/channel_mask.h"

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

Generic16Layout MakeGeneric16Layout(uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
  Generic16Layout g{};
  g.red = FieldOf(redMask);
  g.green = FieldOf(greenMask);
  g.blue = FieldOf(blueMask);
  uint32_t all = g.red.mask | g.green.mask | g.blue.mask;
  for (int j = 0; j < 5; ++j) {
    g.sumMask[j] =
        ((g.red.mask >> j) & g.red.mask) | ((g.green.mask >> j) & g.green.mask) | ((g.blue.mask >> j) & g.blue.mask);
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
