// Measuring a colour channel's bit mask, shared by every pixel format the
// platform layer and the engine describe.
#pragma once

#include <cstdint>

namespace platform {

struct ChannelRun {
  int shift = 0;  // the mask's lowest set bit (0 for an empty mask)
  int width = 0;  // set bits from there on, stopping at the first clear one
};

// The run of set bits that starts at the mask's lowest set bit, not counting
// bits at or above `limitBits`, so that every shift made with it stays inside
// a word of that size.
constexpr ChannelRun measureChannelMask(uint32_t mask, int limitBits = 32) {
  ChannelRun run;
  if (limitBits < 32) mask &= (uint32_t{1} << limitBits) - 1u;
  if (mask == 0) return run;
  while (((mask >> run.shift) & 1u) == 0) ++run.shift;
  while (run.shift + run.width < limitBits && ((mask >> (run.shift + run.width)) & 1u) != 0) ++run.width;
  return run;
}

static_assert(measureChannelMask(0xF800).shift == 11 && measureChannelMask(0xF800).width == 5);
static_assert(measureChannelMask(0xFF000000u).shift == 24 && measureChannelMask(0xFF000000u).width == 8);
static_assert(measureChannelMask(0x30000, 16).width == 0);

}  // namespace platform
