// Measuring a colour channel's bit mask, shared by every pixel format the
// platform layer and the engine describe.
#pragma once

#include <bit>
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
  // The bits at and above the limit are already cleared, so the run of ones
  // stops there.
  run.shift = std::countr_zero(mask);
  run.width = std::countr_one(mask >> run.shift);
  return run;
}

static_assert(measureChannelMask(0xF800).shift == 11 && measureChannelMask(0xF800).width == 5);
static_assert(measureChannelMask(0xFF000000u).shift == 24 && measureChannelMask(0xFF000000u).width == 8);
static_assert(measureChannelMask(0x30000, 16).width == 0);
static_assert(measureChannelMask(0x0F0F).shift == 0 && measureChannelMask(0x0F0F).width == 4);
static_assert(measureChannelMask(0xFF00, 12).shift == 8 && measureChannelMask(0xFF00, 12).width == 4);
static_assert(measureChannelMask(0x80000000u).shift == 31 && measureChannelMask(0x80000000u).width == 1);

}  // namespace platform
