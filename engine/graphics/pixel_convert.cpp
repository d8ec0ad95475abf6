// Pixel block conversion: a plain row copy for equal formats, a colour key
// turned into alpha for equal colour layouts, fixed loops for the common
// pictures (24 or 32 bits with 8-bit channels) on the common screens (5:6:5,
// 5:5:5, X8R8G8B8), an alpha byte split off into an 8-bit alpha plane, and
// the general per-pixel conversion with rescaling and dithering.
// Everything a pixel needs is prepared once per call.  Also the clip that
// keeps a block copy inside its source and destination.
#include "engine/graphics/pixel_convert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/graphics/pixel_convert_wide.h"
#include "engine/graphics/screen_color.h"
#include "platform/pixel/pixel_access.h"
#include "platform/pixel/pixel_layout.h"
#include "platform/cpu_vectors.h"
#include "platform/pixel/wide_for.h"

namespace {

// Converts a rectangle of pixels from one format to another, choosing the cheapest loop that fits
// the formats and options. Both public converters pass their arguments to ConvertBlock and differ
// only in whether the faster loops may be chosen. ConvertBlock packs the geometry into a Block and
// tests the fast cases in turn; what remains is described by a GeneralPlan of four ChannelPlans,
// which ConvertGeneral reads for each pixel. Nothing is kept between calls. The rectangle is taken
// as given, so a caller whose block may cross an edge runs ClipPixelBlock first.
constexpr uint8_t OrderedDitherMatrix[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// Zero marks a depth that cannot be converted, and ConvertBlock refuses a source or destination
// that yields it.
int BytesOfBits(int bits) {
  switch (bits) {
    case 8:
      return 1;
    case 16:
      return 2;
    case 24:
      return 3;
    case 32:
      return 4;
    default:
      return 0;
  }
}

using pixelaccess::LoadBytes;
using pixelaccess::StoreBytes;

// How one destination channel is made from the bits it comes from.
struct ChannelPlan {
  bool constant = true;  // the channel is `value` whatever the pixel
  uint64_t value = 0;
  uint32_t sourceMask = 0;
  int sourceShift = 0;
  uint64_t sourceRange = 0;  // source mask >> source shift
  int narrowing = 0;         // source width - destination width
  bool rescale = false;
  uint64_t widenFactor = 0;  // 2^-narrowing - 1
  int destShift = 0;
  // The highest value the channel can hold, used by Raised as its ceiling.
  uint64_t destMax = 0;
  uint32_t destMask = 0;
  bool dither = false;
  uint64_t dropMask = 0;  // the source bits that narrowing drops
  // Ordered dither limits for the 16 cells of a 4 by 4 tile, held at the source channel's bit
  // position so they compare directly with the dropped bits.
  uint64_t thresholds[16] = {};

  void Constant(uint64_t v, uint32_t mask, int shift, int width) {
    constant = true;
    value = v;
    SetDest(mask, shift, width);
  }

  // Sets up a channel copied from source bits. Equal widths need no rescaling, a wider source is
  // shifted down and may be dithered, and a narrower source is stretched by Value.
  void From(uint32_t mask, int shift, int width, uint32_t dMask, int dShift, int dWidth, int ditherMode) {
    constant = false;
    sourceMask = mask;
    sourceShift = shift;
    sourceRange = mask >> shift;
    SetDest(dMask, dShift, dWidth);
    narrowing = width - dWidth;
    rescale = narrowing != 0;
    // From 5 to 8 bits narrowing is -3 and the factor is 7, the largest value the three new low
    // bits can take.
    if (narrowing < 0) widenFactor = (uint64_t{1} << -narrowing) - 1;
    if (narrowing > 0 && ditherMode != kDitherNone) {
      dither = true;
      // From 8 to 5 bits at shift 16 this is 7 << 16, or 0x70000. It stays in place, so no pixel
      // needs a shift before the test.
      dropMask = ((uint64_t{1} << narrowing) - 1) << shift;
      for (int t = 0; t < 16; ++t) {
        // With three dropped bits a matrix entry of 8 gives 8 * 8 >> 4 = 4, and 15 gives 7. The
        // limits thus spread over 0 to 7, the range of the dropped bits.
        thresholds[t] = (((uint64_t{1} << narrowing) * OrderedDitherMatrix[t]) >> 4) << shift;
      }
    }
  }

  // Narrowing cuts low bits: 200 in 8 bits becomes 200 >> 3 = 25 in 5 bits. Widening fills the new
  // low bits in proportion, so full stays full: 31 from 5 to 8 bits gives 248 + 31 * 7 / 31 = 255,
  // and 16 gives 128 + 112 / 31 = 131.
  uint64_t Value(uint32_t bits) const {
    if (constant) return value;
    const uint64_t c = (bits & sourceMask) >> sourceShift;
    if (!rescale) return c;
    if (narrowing > 0) return c >> narrowing;
    // A channel of no source bits gives 0 rather than a division by zero.
    if (sourceRange == 0) return 0;
    return (c << -narrowing) + c * widenFactor / sourceRange;
  }

  // The mask keeps a value from spilling into a neighbouring channel, and a channel the
  // destination lacks has mask 0 and adds nothing.
  uint32_t Field(uint64_t c) const { return static_cast<uint32_t>((c << destShift) & destMask); }

  // Dithering may raise a channel by one step but never past its maximum: 31 in a 5-bit channel
  // stays 31 and does not wrap to 0.
  uint64_t Raised(uint64_t c) const { return c + 1 > destMax ? destMax : c + 1; }

 private:
  void SetDest(uint32_t mask, int shift, int width) {
    destMask = mask;
    destShift = shift;
    destMax = width == 0 ? 0 : (uint64_t{1} << width) - 1;
  }
};

// All decisions for one call, filled by ConvertBlock and only read in the pixel loop. The key
// value and the masks are in the destination's layout, because the key is tested on the finished
// pixel.
struct GeneralPlan {
  ChannelPlan channel[4];  // red, green, blue, alpha
  bool alphaFromPlane = false;
  int planeBytes = 0;
  bool alphaOnly = false;
  bool anyDither = false;
  int ditherMode = kDitherNone;
  bool key = false;
  uint32_t keyValue = 0;
  uint32_t colorMask = 0;
  uint32_t alphaMask = 0;
};

using pixelconvert::Block;

// Handles any pairing of the supported depths. The pixel sizes are template arguments, while
// everything else comes from the plan.
template <int SourceBytes, int DestBytes>
void ConvertGeneral(const Block& b, const GeneralPlan& plan) {
  // The carry is set to zero once per block and not per row, so what is left at the end of a row
  // flows into the next one.
  uint64_t carry[4] = {0, 0, 0, 0};
  const ChannelPlan* ch = plan.channel;
  for (int row = 0; row < b.height; ++row) {
    const uint8_t* s =
        b.source + static_cast<ptrdiff_t>(b.top + row) * b.sourcePitch + static_cast<ptrdiff_t>(b.left) * SourceBytes;
    // The plane is read at the same left and top as the source, so both must cover the rectangle.
    const uint8_t* a = plan.alphaFromPlane ? b.plane + static_cast<ptrdiff_t>(b.top + row) * b.planePitch +
                                                 static_cast<ptrdiff_t>(b.left) * plan.planeBytes
                                           : nullptr;
    // When mirrored, writing starts at the rightmost destination pixel and walks left, while the
    // source is still read left to right.
    uint8_t* d = b.dest + static_cast<ptrdiff_t>(b.y + row) * b.destPitch +
                 static_cast<ptrdiff_t>(b.mirror ? b.x + b.width - 1 : b.x) * DestBytes;
    const ptrdiff_t step = b.mirror ? -DestBytes : DestBytes;
    for (int col = 0; col < b.width; ++col, s += SourceBytes, d += step) {
      const uint32_t p = LoadBytes<SourceBytes>(s);
      uint32_t alphaBits = p;
      if (a != nullptr) {
        alphaBits = LoadBytes(a, plan.planeBytes);
        a += plan.planeBytes;
      }
      const uint32_t bits[4] = {p, p, p, alphaBits};
      uint64_t c[4];
      for (int i = 0; i < 4; ++i) c[i] = ch[i].Value(bits[i]);
      const int first = plan.alphaOnly ? 3 : 0;
      // In alpha-only mode the colour fields are written as 0, and starting at channel 3 keeps
      // dithering from raising them again.
      if (plan.alphaOnly) c[0] = c[1] = c[2] = 0;
      if (plan.anyDither) {
        // The cell is counted from the block's own corner in source order, not from the
        // destination's, so the pattern moves with the block.
        const int t = (col & 3) + 4 * (row & 3);
        for (int i = first; i < 4; ++i) {
          if (!ch[i].dither) continue;
          const uint64_t dropped = bits[i] & ch[i].dropMask;
          bool raise;
          if (plan.ditherMode == kDitherOrdered) {
            // The comparison is strict, so a pixel that loses nothing is never raised, even in the
            // cell with limit 0.
            raise = ch[i].thresholds[t] < dropped;
          } else {
            // The dropped bits add up until they are worth one destination step. With three
            // dropped bits at shift 0 and 4 lost per pixel, the carry goes 4, then 8, which is
            // above 7: the second pixel is raised and the carry returns to 0, so every other pixel
            // is one step brighter.
            carry[i] += dropped;
            raise = carry[i] > ch[i].dropMask;
            if (raise) carry[i] &= ch[i].dropMask;
          }
          if (raise) c[i] = ch[i].Raised(c[i]);
        }
      }
      uint32_t v = ch[0].Field(c[0]) | ch[1].Field(c[1]) | ch[2].Field(c[2]) | ch[3].Field(c[3]);
      if (plan.key) {
        // A pixel of the key colour gets alpha 0 and the others get full alpha. Because the test
        // follows the conversion, source colours that narrow to the same destination colour as the
        // key also match.
        v = (v & plan.colorMask) == (plan.keyValue & plan.colorMask) ? v & ~plan.alphaMask : v | plan.alphaMask;
      }
      StoreBytes<DestBytes>(d, v);
    }
  }
}

// Turns the run-time destination size into a template argument. The default case means 4, as
// ConvertBlock has already refused depths without a size.
template <int SourceBytes>
void ConvertGeneralTo(int destBytes, const Block& b, const GeneralPlan& plan) {
  switch (destBytes) {
    case 1:
      ConvertGeneral<SourceBytes, 1>(b, plan);
      break;
    case 2:
      ConvertGeneral<SourceBytes, 2>(b, plan);
      break;
    case 3:
      ConvertGeneral<SourceBytes, 3>(b, plan);
      break;
    default:
      ConvertGeneral<SourceBytes, 4>(b, plan);
      break;
  }
}

// Copies pixels bit for bit, alpha included, so both formats must have the same size and masks.
// The blocks must not overlap, since memcpy does not allow it. Bytes between the end of one row
// and the next are left alone.
void CopyPlain(const Block& b, int bytes) {
  const size_t rowBytes = static_cast<size_t>(b.width) * static_cast<size_t>(bytes);
  for (int row = 0; row < b.height; ++row) {
    const uint8_t* s =
        b.source + static_cast<ptrdiff_t>(b.top + row) * b.sourcePitch + static_cast<ptrdiff_t>(b.left) * bytes;
    uint8_t* d = b.dest + static_cast<ptrdiff_t>(b.y + row) * b.destPitch + static_cast<ptrdiff_t>(b.x) * bytes;
    if (!b.mirror) {
      std::memcpy(d, s, rowBytes);
      continue;
    }
    d += static_cast<ptrdiff_t>(b.width - 1) * bytes;
    // Mirroring reverses the order of the pixels but not the bytes inside a pixel, so it copies
    // one pixel at a time.
    for (int col = 0; col < b.width; ++col, s += bytes, d -= bytes) std::memcpy(d, s, bytes);
  }
}

// Needs equal depth and colour masks, because the key is packed in the destination's layout but
// compared with source pixels. With alpha mask 0xFF000000 and key 0x00FF00, the pixel 0x0000FF00
// keeps alpha 0 and 0x00123456 becomes 0xFF123456.
void CopyKeyToAlpha(const Block& b, int bytes, uint32_t keyValue, uint32_t colorMask, uint32_t alphaMask) {
  for (int row = 0; row < b.height; ++row) {
    const uint8_t* s =
        b.source + static_cast<ptrdiff_t>(b.top + row) * b.sourcePitch + static_cast<ptrdiff_t>(b.left) * bytes;
    uint8_t* d = b.dest + static_cast<ptrdiff_t>(b.y + row) * b.destPitch +
                 static_cast<ptrdiff_t>(b.mirror ? b.x + b.width - 1 : b.x) * bytes;
    const ptrdiff_t step = b.mirror ? -bytes : bytes;
    for (int col = 0; col < b.width; ++col, s += bytes, d += step) {
      const uint32_t p = LoadBytes(s, bytes);
      const uint32_t v = (p & colorMask) == (keyValue & colorMask) ? p & ~alphaMask : p | alphaMask;
      StoreBytes(d, bytes, v);
    }
  }
}

// The screens the fixed loops write: Rgb565, Rgb555 and Rgb888 (none:
// Unsupported).

bool HasMasks(const PixelFormat& f, int bits, uint32_t r, uint32_t g, uint32_t b) {
  // The alpha mask is not compared, so a 32-bit source with alpha passes as well. Callers that
  // care must check alpha themselves.
  return f.bitsPerPixel == bits && f.redMask == r && f.greenMask == g && f.blueMask == b;
}

// Formats with alpha are turned away first, because a 32-bit format with alpha can have the same
// colour masks as Rgb888 and would pass the mask test.
PixelLayout FixedScreenOf(const PixelFormat& f) {
  if (f.alphaWidth != 0) return PixelLayout::Unsupported;
  if (HasMasks(f, 16, 0xF800, 0x07E0, 0x001F)) return PixelLayout::Rgb565;
  if (HasMasks(f, 16, 0x7C00, 0x03E0, 0x001F)) return PixelLayout::Rgb555;
  if (HasMasks(f, 32, 0xFF0000, 0xFF00, 0xFF)) return PixelLayout::Rgb888;
  return PixelLayout::Unsupported;
}

#include "engine/graphics/pixel_convert_pixels.inc"

template <int SourceBytes, PixelLayout Screen>
void ConvertFixed(const Block& block) {
  constexpr int kDestBytes = Screen == PixelLayout::Rgb888 ? 4 : 2;
  // A copy of the call that no store to the destination can alias.
  const Block b = block;
  const ptrdiff_t step = b.mirror ? -kDestBytes : kDestBytes;
  // A 24-bit pixel is read as four bytes where the next pixel follows in
  // the row, the last one as three.
  const int wordPixels = SourceBytes == 4 ? b.width : b.width - 1;
  for (int row = 0; row < b.height; ++row) {
    const uint8_t* s =
        b.source + static_cast<ptrdiff_t>(b.top + row) * b.sourcePitch + static_cast<ptrdiff_t>(b.left) * SourceBytes;
    uint8_t* d = b.dest + static_cast<ptrdiff_t>(b.y + row) * b.destPitch +
                 static_cast<ptrdiff_t>(b.mirror ? b.x + b.width - 1 : b.x) * kDestBytes;
    int col = 0;
    if (step == kDestBytes) {
      for (; col < wordPixels; ++col) {
        // For a 24-bit source the fourth byte read belongs to the next pixel, so p holds more than
        // this pixel's colour.
        const uint32_t p = pixelaccess::Load<uint32_t>(s + static_cast<ptrdiff_t>(col) * SourceBytes);
        StoreFixed<Screen>(d + static_cast<ptrdiff_t>(col) * kDestBytes, p);
      }
    } else {
      for (; col < wordPixels; ++col) {
        const uint32_t p = pixelaccess::Load<uint32_t>(s + static_cast<ptrdiff_t>(col) * SourceBytes);
        StoreFixed<Screen>(d - static_cast<ptrdiff_t>(col) * kDestBytes, p);
      }
    }
    // Runs for the last pixel of a 24-bit row only; with 32-bit pixels the loops above have
    // covered the width. In a row of four 24-bit pixels the last starts at byte 9, and a four-byte
    // read would touch byte 12, one past the row.
    for (; col < b.width; ++col) {
      StoreFixed<Screen>(d + static_cast<ptrdiff_t>(col) * step, LoadBytes<3>(s + static_cast<ptrdiff_t>(col) * 3));
    }
  }
}

// 24- or 32-bit pixels whose alpha is one whole byte (at `alphaShift`),
// their alpha alone into an 8-bit plane: the general path's values, as the
// alpha of a picture is split off into a graph's alpha plane.
template <int SourceBytes>
void SplitAlpha(const Block& block, int alphaShift) {
  const Block b = block;
  const ptrdiff_t step = b.mirror ? -1 : 1;
  for (int row = 0; row < b.height; ++row) {
    // The shift picks the byte inside the pixel: shift 24 is byte 3. From there, steps of one
    // pixel land on alpha bytes only.
    const uint8_t* s = b.source + static_cast<ptrdiff_t>(b.top + row) * b.sourcePitch +
                       static_cast<ptrdiff_t>(b.left) * SourceBytes + alphaShift / 8;
    uint8_t* d = b.dest + static_cast<ptrdiff_t>(b.y + row) * b.destPitch + (b.mirror ? b.x + b.width - 1 : b.x);
    for (int col = 0; col < b.width; ++col) d[col * step] = s[static_cast<ptrdiff_t>(col) * SourceBytes];
  }
}

// An 8-bit alpha byte of a 24- or 32-bit source into a plane of 8-bit
// alpha and nothing else.
bool IsAlphaByteSplit(const PixelFormat& src, const PixelFormat& dst) {
  // The alpha must be exactly one aligned byte inside the pixel, as with mask 0xFF000000 at shift
  // 24 in 32 bits. The destination's alpha fills its byte, so 8 bits go to 8 bits without
  // rescaling and a byte copy is enough.
  return (src.bitsPerPixel == 24 || src.bitsPerPixel == 32) && src.alphaShift % 8 == 0 &&
         src.alphaShift + 8 <= src.bitsPerPixel && src.alphaMask == 0xFFu << src.alphaShift && dst.bitsPerPixel == 8 &&
         dst.alphaMask == 0xFF;
}

// The wide loops of every vector width (pixel_convert_wide.h).
using namespace pixelconvert;

// Any screen other than the two 16-bit ones is taken as Rgb888, so Unsupported must be ruled out
// before the call.
template <int SourceBytes>
FixedWideLoop FixedWideOf(platform::cpu::VectorWidth width, PixelLayout screen) {
  switch (screen) {
    case PixelLayout::Rgb565:
      return PIXEL_WIDE_FOR(width, ConvertFixedWide<SourceBytes, PixelLayout::Rgb565>);
    case PixelLayout::Rgb555:
      return PIXEL_WIDE_FOR(width, ConvertFixedWide<SourceBytes, PixelLayout::Rgb555>);
    default:
      return PIXEL_WIDE_FOR(width, ConvertFixedWide<SourceBytes, PixelLayout::Rgb888>);
  }
}

template <int SourceBytes>
void ConvertFixedTo(PixelLayout screen, const Block& b) {
  switch (screen) {
    case PixelLayout::Rgb565:
      return ConvertFixed<SourceBytes, PixelLayout::Rgb565>(b);
    case PixelLayout::Rgb555:
      return ConvertFixed<SourceBytes, PixelLayout::Rgb555>(b);
    default:
      return ConvertFixed<SourceBytes, PixelLayout::Rgb888>(b);
  }
}

// Returns 0 when the block was converted or is empty, and -1 when a depth has no byte size. The
// order of the tests matters: the fast cases come first, each with the conditions under which it
// may stand in for the general path, and the plan is built only when none applies.
int ConvertBlock(void* destPixels, int destPitch, const PixelFormat* destFormat, const void* sourcePixels,
                 int sourcePitch, const PixelFormat* sourceFormat, const void* alphaPixels, int alphaPitch,
                 const PixelFormat* alphaFormat, int x, int y, const Rect* sourceRect, int mirror, int keyFlag,
                 uint32_t key, int ditherMode, int alphaOnly, bool fastPaths) {
  const PixelFormat& dst = *destFormat;
  const PixelFormat& src = *sourceFormat;
  const PixelFormat plane = alphaFormat != nullptr ? *alphaFormat : PixelFormat{};
  const int width = sourceRect->right - sourceRect->left;
  const int height = sourceRect->bottom - sourceRect->top;
  // An empty or reversed rectangle counts as done, and this is decided before the depths are
  // looked at.
  if (width <= 0 || height <= 0) return 0;
  const int sourceBytes = BytesOfBits(src.bitsPerPixel);
  const int destBytes = BytesOfBits(dst.bitsPerPixel);
  if (sourceBytes == 0 || destBytes == 0) return -1;

  const bool destAlpha = dst.alphaWidth != 0;
  const bool sourceAlpha = src.alphaWidth != 0;
  const bool planeGiven = alphaPixels != nullptr;
  // Alpha matters only if the destination can hold it. The source's own alpha wins over a plane,
  // and the key is used only when neither supplies alpha. A 32-bit source with alpha therefore
  // ignores both the plane and the key.
  const bool alphaSource = destAlpha && (planeGiven || sourceAlpha);
  const bool alphaFromPlane = destAlpha && planeGiven && !sourceAlpha;
  const bool useKey = keyFlag != 0 && !alphaSource && destAlpha;
  const bool sameBits = src.bitsPerPixel == dst.bitsPerPixel;
  const bool sameColors = src.redMask == dst.redMask && src.greenMask == dst.greenMask && src.blueMask == dst.blueMask;
  const uint32_t colorMask = dst.redMask | dst.greenMask | dst.blueMask;
  // The key in the destination's own layout, whatever the screen is.
  const uint32_t keyValue = PackFormatColor(&dst, (key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF, 255);

  const Block block{static_cast<const uint8_t*>(sourcePixels),
                    sourcePitch,
                    static_cast<const uint8_t*>(alphaPixels),
                    alphaPitch,
                    static_cast<uint8_t*>(destPixels),
                    destPitch,
                    x,
                    y,
                    sourceRect->left,
                    sourceRect->top,
                    width,
                    height,
                    mirror == 1};

  // The alpha masks must match too, or the copy would carry bits that mean something else in the
  // destination. The dither mode can be ignored, as equal widths drop no bits.
  if (fastPaths && !useKey && !alphaFromPlane && alphaOnly == 0 && sameBits && sameColors &&
      src.alphaMask == dst.alphaMask) {
    CopyPlain(block, sourceBytes);
    return 0;
  }
  // Using the key implies a source without alpha, so its alpha mask need not match: the alpha bits
  // are set or cleared for each pixel anyway.
  if (fastPaths && useKey && alphaOnly == 0 && sameBits && sameColors) {
    CopyKeyToAlpha(block, sourceBytes, keyValue, colorMask, dst.alphaMask);
    return 0;
  }
  const PixelLayout screen = FixedScreenOf(dst);
  // Dithering to a 16-bit screen has to take the general path, since 8-bit channels lose bits
  // there. On Rgb888 nothing is dropped, so the dither mode makes no difference.
  if (fastPaths && screen != PixelLayout::Unsupported && !useKey && !alphaFromPlane && alphaOnly == 0 &&
      (ditherMode == kDitherNone || screen == PixelLayout::Rgb888) &&
      (HasMasks(src, 24, 0xFF0000, 0xFF00, 0xFF) || HasMasks(src, 32, 0xFF0000, 0xFF00, 0xFF))) {
    if (!block.mirror) {
      // The wide loops serve unmirrored blocks only; mirrored ones go to the single-pixel loops
      // below.
      FixedWideFor(platform::cpu::widestVectors(), sourceBytes, screen)(block);
      return 0;
    }
    if (sourceBytes == 3) {
      ConvertFixedTo<3>(screen, block);
    } else {
      ConvertFixedTo<4>(screen, block);
    }
    return 0;
  }

  if (fastPaths && alphaOnly != 0 && IsAlphaByteSplit(src, dst)) {
    if (block.mirror) {
      sourceBytes == 3 ? SplitAlpha<3>(block, src.alphaShift) : SplitAlpha<4>(block, src.alphaShift);
    } else {
      SplitAlphaWideFor(platform::cpu::widestVectors(), sourceBytes)(block, src.alphaShift);
    }
    return 0;
  }

  GeneralPlan plan;
  // The colour plans are built even for alpha-only calls, where ConvertGeneral replaces their
  // values by 0.
  plan.channel[0].From(src.redMask, src.redShift, src.redWidth, dst.redMask, dst.redShift, dst.redWidth, ditherMode);
  plan.channel[1].From(src.greenMask, src.greenShift, src.greenWidth, dst.greenMask, dst.greenShift, dst.greenWidth,
                       ditherMode);
  plan.channel[2].From(src.blueMask, src.blueShift, src.blueWidth, dst.blueMask, dst.blueShift, dst.blueWidth,
                       ditherMode);
  ChannelPlan& alpha = plan.channel[3];
  if (alphaFromPlane) {
    // The plane's red channel serves as the alpha, so green and blue of a coloured plane have no
    // effect.
    alpha.From(plane.redMask, plane.redShift, plane.redWidth, dst.alphaMask, dst.alphaShift, dst.alphaWidth,
               ditherMode);
  } else if (!sourceAlpha) {
    // Without any alpha source the pixel becomes fully opaque: mask 0xFF000000 at shift 24 gives
    // 255. If the destination has no alpha either, the mask is 0 and nothing is written.
    alpha.Constant(dst.alphaMask >> dst.alphaShift, dst.alphaMask, dst.alphaShift, dst.alphaWidth);
  } else if (!destAlpha) {
    alpha.Constant(0, dst.alphaMask, dst.alphaShift, dst.alphaWidth);
  } else {
    alpha.From(src.alphaMask, src.alphaShift, src.alphaWidth, dst.alphaMask, dst.alphaShift, dst.alphaWidth,
               ditherMode);
  }
  plan.alphaFromPlane = alphaFromPlane;
  plan.planeBytes = BytesOfBits(plane.bitsPerPixel);
  plan.alphaOnly = alphaOnly != 0;
  plan.ditherMode = ditherMode;
  // Only channels that lose bits ask for dithering, so a dither mode between equal widths leaves
  // this false and the loop skips the step for the whole block.
  for (const ChannelPlan& c : plan.channel) plan.anyDither = plan.anyDither || c.dither;
  plan.key = useKey;
  plan.keyValue = keyValue;
  plan.colorMask = colorMask;
  plan.alphaMask = dst.alphaMask;

  // First half of the choice by pixel size; ConvertGeneralTo makes the second for the destination.
  switch (sourceBytes) {
    case 1:
      ConvertGeneralTo<1>(destBytes, block, plan);
      break;
    case 2:
      ConvertGeneralTo<2>(destBytes, block, plan);
      break;
    case 3:
      ConvertGeneralTo<3>(destBytes, block, plan);
      break;
    default:
      ConvertGeneralTo<4>(destBytes, block, plan);
      break;
  }
  return 0;
}

}  // namespace

namespace pixelconvert {

// Any size but 3 is taken as 4 bytes per pixel, so the caller must have checked the source depth.
FixedWideLoop FixedWideFor(platform::cpu::VectorWidth width, int sourceBytes, PixelLayout screen) {
  return sourceBytes == 3 ? FixedWideOf<3>(width, screen) : FixedWideOf<4>(width, screen);
}

SplitAlphaWideLoop SplitAlphaWideFor(platform::cpu::VectorWidth width, int sourceBytes) {
  return sourceBytes == 3 ? PIXEL_WIDE_FOR(width, SplitAlphaWide<3>) : PIXEL_WIDE_FOR(width, SplitAlphaWide<4>);
}

}  // namespace pixelconvert

int ConvertPixelBlock(void* destPixels, int destPitch, const PixelFormat* destFormat, const void* sourcePixels,
                      int sourcePitch, const PixelFormat* sourceFormat, const void* alphaPixels, int alphaPitch,
                      const PixelFormat* alphaFormat, int x, int y, const Rect* sourceRect, int mirror, int keyFlag,
                      uint32_t key, int ditherMode, int alphaOnly) {
  return ConvertBlock(destPixels, destPitch, destFormat, sourcePixels, sourcePitch, sourceFormat, alphaPixels,
                      alphaPitch, alphaFormat, x, y, sourceRect, mirror, keyFlag, key, ditherMode, alphaOnly, true);
}

int ConvertPixelBlockByGeneralPath(void* destPixels, int destPitch, const PixelFormat* destFormat,
                                   const void* sourcePixels, int sourcePitch, const PixelFormat* sourceFormat,
                                   const void* alphaPixels, int alphaPitch, const PixelFormat* alphaFormat, int x,
                                   int y, const Rect* sourceRect, int mirror, int keyFlag, uint32_t key, int ditherMode,
                                   int alphaOnly) {
  // The final false turns off every fast case, so even equal formats run through ConvertGeneral.
  return ConvertBlock(destPixels, destPitch, destFormat, sourcePixels, sourcePitch, sourceFormat, alphaPixels,
                      alphaPitch, alphaFormat, x, y, sourceRect, mirror, keyFlag, key, ditherMode, alphaOnly, false);
}

// Shrinks the source rectangle and moves the destination point together, so each remaining pixel
// keeps its place. Returns false when nothing is left, and the caller's values are then unchanged.
bool ClipPixelBlock(Rect* source, int* destX, int* destY, int destWidth, int destHeight, const Rect& sourceBounds,
                    const Rect* alphaBounds) {
  // In 64 bits: a far destination point must not overflow the shifts.
  int64_t left = source->left, top = source->top, right = source->right, bottom = source->bottom;
  int64_t dx = *destX, dy = *destY;
  // A point left of the destination cuts the same number of source columns: dx = -10 with left 0
  // gives left 10 and dx 0.
  if (dx < 0) {
    left -= dx;
    dx = 0;
  }
  if (dy < 0) {
    top -= dy;
    dy = 0;
  }
  // Picture and plane are read at the same coordinates, so the block must lie inside both.
  const Rect bounds = alphaBounds != nullptr ? platform::intersect(sourceBounds, *alphaBounds) : sourceBounds;
  // Columns before the source's edge are skipped on both sides, which moves the destination point
  // right by the same amount.
  if (left < bounds.left) {
    dx += bounds.left - left;
    left = bounds.left;
  }
  if (top < bounds.top) {
    dy += bounds.top - top;
    top = bounds.top;
  }
  right = std::min<int64_t>(right, bounds.right);
  bottom = std::min<int64_t>(bottom, bounds.bottom);
  // Comes after the left and top edges are final, as it depends on both. With destWidth 640, dx
  // 600 and 100 columns, 40 remain. With dx 700 right falls 60 below left, and the test below
  // reports an empty block.
  if (right - left > destWidth - dx) right = left + destWidth - dx;
  if (bottom - top > destHeight - dy) bottom = top + destHeight - dy;
  if (right <= left || bottom <= top) return false;
  *source = Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
  *destX = static_cast<int>(dx);
  *destY = static_cast<int>(dy);
  return true;
}
