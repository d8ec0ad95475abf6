// The pixel layouts: the one list of layouts every pixel loop knows, and
// the ones the software renderers draw in: 5:6:5 and 5:5:5 on 16-bit
// screens, any other 16-bit layout read through the screen's pixel format,
// and the 32-bit layout with red, green and blue in bytes 2, 1 and 0.  Each
// drawn layout carries the masks of its packed rules: the shift-sum masks, the
// guard bits above the channels, the halving masks and the fills that turn a
// guard bit into a full channel.  The fixed layouts are empty types whose
// constants fold into the loops; the generic layout holds the same names as
// values built once per call.
#pragma once

#include <cstdint>
#include <initializer_list>

// The layouts of pixels.  The software renderers draw in the first five;
// the 3D device also reads textures with alpha in the next three.
enum class PixelLayout : uint8_t {
  Index8,  // palette indices
  Rgb565,
  Rgb555,     // bit 15 unused
  Generic16,  // any other 16-bit layout, read through its channel masks
  Rgb888,     // 32 bits, red, green and blue in bytes 2, 1 and 0, the top byte unused
  Argb1555,
  Argb4444,
  Argb8888,
  Unsupported,  // any other: nothing is drawn
};

// The layouts the software renderers draw in (Index8 to Rgb888).
constexpr int kDrawnLayouts = 5;

// One bit per layout, for tables of kernels that serve several layouts.
namespace layoutbit {
constexpr uint8_t k8 = 1;
constexpr uint8_t k565 = 2;
constexpr uint8_t k555 = 4;
constexpr uint8_t kGen = 8;
constexpr uint8_t k888 = 16;
// The layouts whose channel positions are fixed, and every 16-bit one.
constexpr uint8_t kFixed = k565 | k555 | k888;
constexpr uint8_t kAll16 = k565 | k555 | kGen;
}  // namespace layoutbit

// The bit of a layout; 0 for one that is not drawn.
constexpr uint8_t LayoutBitOf(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Index8:
      return layoutbit::k8;
    case PixelLayout::Rgb565:
      return layoutbit::k565;
    case PixelLayout::Rgb555:
      return layoutbit::k555;
    case PixelLayout::Generic16:
      return layoutbit::kGen;
    case PixelLayout::Rgb888:
      return layoutbit::k888;
    default:
      return 0;
  }
}

struct ChannelField {
  uint32_t mask;
  int shift;
  int width;
  uint32_t max;  // 2^width - 1

  constexpr uint32_t Get(uint32_t v) const { return (v & mask) >> shift; }
  constexpr uint32_t Put(uint32_t c) const { return (c << shift) & mask; }
};

struct Rgb565Layout {
  using Pixel = uint16_t;
  static constexpr int kBytes = 2;
  static constexpr PixelLayout kLayout = PixelLayout::Rgb565;
  static constexpr ChannelField red{0xF800, 11, 5, 31};
  static constexpr ChannelField green{0x07E0, 5, 6, 63};
  static constexpr ChannelField blue{0x001F, 0, 5, 31};
  // M0..M4: each channel shifted right by j and cut back to the channel.
  static constexpr uint32_t sumMask[5] = {0xFFFF, 0x7BEF, 0x39E7, 0x18E3, 0x0861};
  static constexpr uint32_t lowMask = 0xF7DF;  // channels without the lowest bits of green and red
  static constexpr uint32_t guard = 0x10820;   // the bit above each channel
  static constexpr uint32_t lowBits = 0x0820;  // the lowest bits of green and red
  static constexpr uint32_t halfTop = 0x8410;  // the top bit of each halved channel
  static constexpr uint32_t bottomBits = 0x0821;
  // The subtract works on two groups whose guards fall outside every channel
  // of their group: blue with red, and green alone.
  static constexpr uint32_t groupA = 0xF81F, guardA = 0x10020;
  static constexpr uint32_t groupB = 0x07E0, guardB = 0x0800;

  static constexpr uint32_t SatFill(uint32_t v) { return v - (v >> 5); }
  // Green's halved part is five bits wide, red's and blue's four.  The masks
  // cover both halves of a word so that pixel pairs fill alike.
  static constexpr uint32_t HalfFill(uint32_t o) { return o - ((o & 0x80108010u) >> 4) - ((o & 0x04000400u) >> 5); }
  static constexpr uint32_t FillA(uint32_t g) { return g - (g >> 5); }
  static constexpr uint32_t FillB(uint32_t g) { return g - (g >> 6); }
};

struct Rgb555Layout {
  using Pixel = uint16_t;
  static constexpr int kBytes = 2;
  static constexpr PixelLayout kLayout = PixelLayout::Rgb555;
  static constexpr ChannelField red{0x7C00, 10, 5, 31};
  static constexpr ChannelField green{0x03E0, 5, 5, 31};
  static constexpr ChannelField blue{0x001F, 0, 5, 31};
  static constexpr uint32_t sumMask[5] = {0x7FFF, 0x3DEF, 0x1CE7, 0x0C63, 0x0421};
  static constexpr uint32_t lowMask = 0x7BDF;
  static constexpr uint32_t guard = 0x8420;
  static constexpr uint32_t lowBits = 0x0420;
  static constexpr uint32_t halfTop = 0x4210;
  static constexpr uint32_t bottomBits = 0x0421;
  static constexpr uint32_t groupA = 0x7C1F, guardA = 0x8020;
  static constexpr uint32_t groupB = 0x03E0, guardB = 0x0400;

  static constexpr uint32_t SatFill(uint32_t v) { return v - (v >> 5); }
  static constexpr uint32_t HalfFill(uint32_t o) { return o - (o >> 4); }
  static constexpr uint32_t FillA(uint32_t g) { return g - (g >> 5); }
  static constexpr uint32_t FillB(uint32_t g) { return g - (g >> 5); }
};

// The layout of 16-bit pixels with these channel masks.
inline PixelLayout Classify16BitLayout(uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
  auto is = [&](const auto& lay) {
    return redMask == lay.red.mask && greenMask == lay.green.mask && blueMask == lay.blue.mask;
  };
  if (is(Rgb565Layout{})) return PixelLayout::Rgb565;
  if (is(Rgb555Layout{})) return PixelLayout::Rgb555;
  return PixelLayout::Generic16;
}

// The layout of a screen of `bits` bits per pixel (a format with members
// redMask, greenMask, blueMask); on 16 bits the red, green and blue masks are
// compared exactly.  (Inline: every software draw asks.)
template <class Format>
inline PixelLayout ClassifyScreenLayout(int bits, const Format& format) {
  switch (bits) {
    case 8:
      return PixelLayout::Index8;
    case 32:
      return PixelLayout::Rgb888;
    case 16:
      return Classify16BitLayout(format.redMask, format.greenMask, format.blueMask);
    default:
      return PixelLayout::Unsupported;
  }
}

struct Rgb888Layout {
  using Pixel = uint32_t;
  static constexpr int kBytes = 4;
  static constexpr PixelLayout kLayout = PixelLayout::Rgb888;
  static constexpr ChannelField red{0xFF0000, 16, 8, 255};
  static constexpr ChannelField green{0x00FF00, 8, 8, 255};
  static constexpr ChannelField blue{0x0000FF, 0, 8, 255};
  static constexpr uint32_t sumMask[5] = {0xFFFFFF, 0x7F7F7F, 0x3F3F3F, 0x1F1F1F, 0x0F0F0F};
  static constexpr uint32_t lowMask = 0xFEFEFF;
  static constexpr uint32_t guard = 0x1010100;
  static constexpr uint32_t lowBits = 0x010100;
  static constexpr uint32_t halfTop = 0x808080;
  static constexpr uint32_t bottomBits = 0x010101;
  static constexpr uint32_t groupA = 0xFF00FF, guardA = 0x1000100;
  static constexpr uint32_t groupB = 0x00FF00, guardB = 0x10000;

  static constexpr uint32_t SatFill(uint32_t v) { return v - (v >> 8); }
  static constexpr uint32_t HalfFill(uint32_t o) { return o - (o >> 7); }
  static constexpr uint32_t FillA(uint32_t g) { return g - (g >> 8); }
  static constexpr uint32_t FillB(uint32_t g) { return g - (g >> 8); }
};

// Any other 16-bit layout: the channels where the screen's pixel format puts
// them.  Only the table, multiply and saturating rules run on it.
struct Generic16Layout {
  using Pixel = uint16_t;
  static constexpr int kBytes = 2;
  static constexpr PixelLayout kLayout = PixelLayout::Generic16;
  ChannelField red;
  ChannelField green;
  ChannelField blue;
  uint32_t sumMask[5];
  uint32_t lowMask;
  uint32_t guard;
  uint32_t lowBits;
  int fillShift;  // the red width

  // Each guard bit fills the channel below it, at most the red width and
  // never more than that channel's own width (a wider fill would reach into
  // the next channel down).
  uint32_t SatFill(uint32_t v) const {
    uint32_t out = 0;
    for (const ChannelField* c : {&red, &green, &blue}) {
      if (c->mask == 0) continue;
      uint32_t g = v & (1u << (c->width + c->shift));
      int w = c->width < fillShift ? c->width : fillShift;
      out |= g - (g >> w);
    }
    return out;
  }
};

// The generic layout of 16-bit pixels with these channel masks.
Generic16Layout MakeGeneric16Layout(uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

// The generic layout of a pixel format (a format with members redMask,
// greenMask, blueMask; 16 bits, channel widths as given).
template <class Format>
Generic16Layout MakeGeneric16Layout(const Format& format) {
  return MakeGeneric16Layout(format.redMask, format.greenMask, format.blueMask);
}

// The shift-sum masks for a weight k of 1 to 16 (the sixteen-level sum of
// x * k / 16): entry j holds M_j when bit 4 - j of k is set.  With a weight per
// channel each mask keeps only the channels whose weight has that bit.
struct ShiftSumMasks {
  uint32_t m[5];
};

// Both are built from whole-word masks, without branches or a loop over an
// array, so that the masks stay in registers: a draw sets them up every
// time, and an array written word by word and then copied as a vector would
// stall on the copy.
template <class L>
constexpr ShiftSumMasks MakeShiftSumMasks(const L& lay, int k) {
  const uint32_t bits = static_cast<uint32_t>(k);
  const auto level = [&](int j) { return lay.sumMask[j] & (0u - ((bits >> (4 - j)) & 1u)); };
  return ShiftSumMasks{{level(0), level(1), level(2), level(3), level(4)}};
}

template <class L>
constexpr ShiftSumMasks MakeChannelShiftSumMasks(const L& lay, int kRed, int kGreen, int kBlue) {
  const auto keep = [&](int k, int j, uint32_t mask) {
    return mask & (0u - ((static_cast<uint32_t>(k) >> (4 - j)) & 1u));
  };
  const auto level = [&](int j) {
    return lay.sumMask[j] &
           (keep(kRed, j, lay.red.mask) | keep(kGreen, j, lay.green.mask) | keep(kBlue, j, lay.blue.mask));
  };
  return ShiftSumMasks{{level(0), level(1), level(2), level(3), level(4)}};
}

// A 16-bit constant repeated in both halves of a 32-bit word.
constexpr uint32_t Doubled(uint32_t v) { return (v & 0xFFFFu) * 0x10001u; }

// Shift-sum masks doubled for two 16-bit pixels held in one word.
constexpr ShiftSumMasks DoubledMasks(const ShiftSumMasks& s) {
  // Written out, so that the masks stay in registers.
  return {{Doubled(s.m[0]), Doubled(s.m[1]), Doubled(s.m[2]), Doubled(s.m[3]), Doubled(s.m[4])}};
}
