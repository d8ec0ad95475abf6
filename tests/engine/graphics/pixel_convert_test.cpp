// Pixel block conversion path by path: the plain copy, the colour key turned
// into alpha, the general conversion with per-channel rescaling, both dither
// modes, alpha planes, alpha-only writes and mirroring, pixel for pixel;
// every faster path against the general one on random pictures, and the
// wide loops at every width of run and at the end of readable memory; and
// the wide loops of each vector width its own.
#include "engine/graphics/pixel_convert.h"

#include "engine/graphics/pixel_convert_wide.h"
#include "platform/cpu_vectors.h"
#include "support/guarded_page.h"
#include "support/pixel_rule_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

PixelFormat Masks(int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  PixelFormat f;
  BuildPixelFormatFromMasks(&f, bits, r, g, b, a);
  return f;
}

const PixelFormat k24 = [] {
  PixelFormat f;
  SetPixelFormat24(&f);
  return f;
}();
const PixelFormat kGrey = [] {
  PixelFormat f;
  SetPixelFormat8(&f);
  return f;
}();
const PixelFormat k565 = Masks(16, 0xF800, 0x07E0, 0x001F, 0);
const PixelFormat k555 = Masks(16, 0x7C00, 0x03E0, 0x001F, 0);
const PixelFormat kArgb = Masks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
const PixelFormat kXrgb = Masks(32, 0xFF0000, 0xFF00, 0xFF, 0);

// A picture whose rows are padded by two bytes, pre-filled with 0xEE.
struct Picture {
  Picture(const PixelFormat& f, int w, int h, const std::vector<uint32_t>& pixels = {})
      : format(f), width(w), height(h), pitch(w * f.bytesPerPixel + 2), bytes(static_cast<size_t>(pitch * h), 0xEE) {
    for (size_t i = 0; i < pixels.size(); ++i) Set(static_cast<int>(i) % w, static_cast<int>(i) / w, pixels[i]);
  }
  uint8_t* At(int x, int y) { return bytes.data() + y * pitch + x * format.bytesPerPixel; }
  void Set(int x, int y, uint32_t v) {
    for (int i = 0; i < format.bytesPerPixel; ++i) At(x, y)[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  uint32_t Get(int x, int y) {
    uint32_t v = 0;
    for (int i = 0; i < format.bytesPerPixel; ++i) v |= uint32_t{At(x, y)[i]} << (8 * i);
    return v;
  }
  std::vector<uint32_t> All() {
    std::vector<uint32_t> out;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) out.push_back(Get(x, y));
    }
    return out;
  }
  PixelFormat format;
  int width, height, pitch;
  std::vector<uint8_t> bytes;
};

struct Options {
  Picture* plane = nullptr;
  const PixelFormat* planeFormat = nullptr;
  int x = 0, y = 0;
  Rect rect{};  // empty: the whole source
  int mirror = 0, keyFlag = 0;
  uint32_t key = 0;
  int dither = 0, alphaOnly = 0;
};

int Convert(Picture& dst, Picture& src, Options o = {}) {
  const Rect rect = o.rect == Rect{} ? Rect{0, 0, src.width, src.height} : o.rect;
  return ConvertPixelBlock(dst.bytes.data(), dst.pitch, &dst.format, src.bytes.data(), src.pitch, &src.format,
                           o.plane != nullptr ? o.plane->bytes.data() : nullptr,
                           o.plane != nullptr ? o.plane->pitch : 0, o.planeFormat, o.x, o.y, &rect, o.mirror, o.keyFlag,
                           o.key, o.dither, o.alphaOnly);
}

TEST(ConvertPixelBlock, EqualFormatsCopyRowsAndMirrorPixelByPixel) {
  Picture src(k24, 3, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112});
  Picture plain(k24, 3, 2);
  EXPECT_EQ(Convert(plain, src), 0);
  EXPECT_EQ(plain.All(), src.All());
  EXPECT_EQ(plain.bytes[9], 0xEE);  // the padding is left alone

  Picture mirrored(k24, 4, 2);
  Options o;
  o.x = 1;
  o.mirror = 1;
  Convert(mirrored, src, o);
  EXPECT_EQ(mirrored.All(),
            (std::vector<uint32_t>{0xEEEEEE, 0x070809, 0x040506, 0x010203, 0xEEEEEE, 0x101112, 0x0D0E0F, 0x0A0B0C}));

  Picture empty(k24, 3, 2);
  o = {};
  o.rect = Rect{1, 0, 1, 2};
  EXPECT_EQ(Convert(empty, src, o), 0);
  EXPECT_EQ(empty.bytes, std::vector<uint8_t>(empty.bytes.size(), 0xEE));
}

TEST(ConvertPixelBlock, AColourKeyBecomesAlphaOnEqualColourLayouts) {
  // The source's unused top byte does not hide the key.
  Picture src(kXrgb, 3, 1, {0x12FF00FF, 0x00FF00FE, 0x00000000});
  Picture dst(kArgb, 3, 1);
  Options o;
  o.keyFlag = 1;
  o.key = 0xFF00FF;
  Convert(dst, src, o);
  EXPECT_EQ(dst.All(), (std::vector<uint32_t>{0x00FF00FF, 0xFFFF00FE, 0xFF000000}));
  o.mirror = 1;
  Convert(dst, src, o);
  EXPECT_EQ(dst.All(), (std::vector<uint32_t>{0xFF000000, 0xFFFF00FE, 0x00FF00FF}));
}

struct GeneralCase {
  const char* what;
  PixelFormat from, to;
  std::vector<uint32_t> source, expected;
  int keyFlag;
  uint32_t key;
  int dither;
};

TEST(ConvertPixelBlock, TheGeneralPathRescalesEachChannelOnItsOwn) {
  const GeneralCase cases[] = {
      {"24 bits into 5:6:5", k24, k565, {0xFF8007}, {0xFC00}, 0, 0, 0},
      {"ordered dither lifts the dropped bits at the first pixel", k24, k565, {0xFF8007}, {0xFC01}, 0, 0, 1},
      {"a lifted field stays inside its mask", k24, k565, {0xFFFFFF}, {0xFFFF}, 0, 0, 1},
      {"5:5:5 widened to 8 bits", k555, k24, {0x7C00 | (16 << 5)}, {0xFF8300}, 0, 0, 0},
      {"no alpha in the source gives full alpha", k24, kArgb, {0x123456}, {0xFF123456}, 0, 0, 0},
      {"the key clears alpha", k24, kArgb, {0xFF00FF, 0xFE00FF}, {0x00FF00FF, 0xFFFE00FF}, 1, 0xFF00FF, 0},
      {"grey fills every channel and alpha", kGrey, kArgb, {0x5A}, {0x5A5A5A5A}, 0, 0, 0},
      {"alpha into a layout without alpha is dropped", kArgb, k24, {0x80102030}, {0x102030}, 0, 0, 0},
      {"a channel without source bits gives 0", Masks(16, 0xFF00, 0, 0xFF, 0), k565, {0xFF80}, {0xF810}, 0, 0, 0},
      {"blue alone changes width",
       Masks(16, 0xF800, 0x07C0, 0x003F, 0),
       Masks(32, 0x1F0000, 0x1F00, 0xFF, 0),
       {0x003F},
       {0x0000FF},
       0,
       0,
       0},
      {"4-bit alpha narrowed from 8",
       kArgb,
       Masks(16, 0x0F00, 0x00F0, 0x000F, 0xF000),
       {0x80FF7F10},
       {0x8F71},
       0,
       0,
       0},
  };
  for (const GeneralCase& c : cases) {
    SCOPED_TRACE(c.what);
    Picture src(c.from, static_cast<int>(c.source.size()), 1, c.source);
    Picture dst(c.to, src.width, 1);
    Options o;
    o.keyFlag = c.keyFlag;
    o.key = c.key;
    o.dither = c.dither;
    EXPECT_EQ(Convert(dst, src, o), 0);
    EXPECT_EQ(dst.All(), c.expected);
  }
}

TEST(ConvertPixelBlock, OrderedDitherFollowsTheMatrixAndErrorCarryCrossesRows) {
  // Blue 4 into 5 bits drops 4 of a possible 7: raised where the threshold
  // (the matrix value halved) is below 4.
  Picture flat(k24, 4, 4, std::vector<uint32_t>(16, 0x000004));
  Picture ordered(k565, 4, 4);
  Options o;
  o.dither = 1;
  Convert(ordered, flat, o);
  EXPECT_EQ(ordered.All(), (std::vector<uint32_t>{1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1}));

  Picture rows(k24, 3, 2, std::vector<uint32_t>(6, 0x000004));
  Picture carried(k565, 3, 2);
  o.dither = 2;
  Convert(carried, rows, o);
  EXPECT_EQ(carried.All(), (std::vector<uint32_t>{0, 1, 0, 1, 0, 1}));
}

TEST(ConvertPixelBlock, AlphaComesFromAPlaneOrAloneIntoAnEightBitPlane) {
  Picture src(k24, 2, 1, {0x102030, 0x405060});
  Picture grey(kGrey, 2, 1, {0x40, 0xC0});
  Picture dst(kArgb, 2, 1);
  Options o;
  o.plane = &grey;
  o.planeFormat = &kGrey;
  Convert(dst, src, o);
  EXPECT_EQ(dst.All(), (std::vector<uint32_t>{0x40102030, 0xC0405060}));

  Picture wide(k565, 2, 1, {0xF800, 0x8000});  // the plane's red, 5 bits, widened
  o.plane = &wide;
  o.planeFormat = &k565;
  Convert(dst, src, o);
  EXPECT_EQ(dst.All(), (std::vector<uint32_t>{0xFF102030, 0x83405060}));

  o.planeFormat = nullptr;  // a plane without a format reads as zero
  Convert(dst, src, o);
  EXPECT_EQ(dst.All(), (std::vector<uint32_t>{0x00102030, 0x00405060}));

  Picture withAlpha(kArgb, 2, 1, {0x7F112233, 0x01445566});
  Picture alphaPlane(kGrey, 2, 1);
  o = {};
  o.alphaOnly = 1;
  Convert(alphaPlane, withAlpha, o);
  EXPECT_EQ(alphaPlane.All(), (std::vector<uint32_t>{0x7F, 0x01}));
}

TEST(ConvertPixelBlock, ARectangleIsReadAtItsPlaceAndWrittenAtTheDestination) {
  Picture src(k24, 3, 2, {1, 2, 3, 4, 5, 6});
  Picture dst(k565, 4, 3);
  Options o;
  o.rect = Rect{1, 1, 3, 2};
  o.x = 2;
  o.y = 2;
  o.mirror = 1;
  Convert(dst, src, o);
  EXPECT_EQ(dst.Get(2, 2), 0u);  // blue 6 and 5 keep no bit in 5 bits
  EXPECT_EQ(dst.Get(1, 2), 0xEEEEu);
  EXPECT_EQ(dst.Get(3, 1), 0xEEEEu);
}

// The common pictures on the common screens that the fast paths take: with
// alpha in the low byte (red, green and blue above), and a 24-bit picture
// whose red is read as alpha.
const PixelFormat k32Any = Masks(32, 0xFF0000, 0xFF00, 0xFF, 0x0000FF00u << 16);
const PixelFormat kRgba = Masks(32, 0xFF000000u, 0xFF0000, 0xFF00, 0xFF);
const PixelFormat kRedAsAlpha = Masks(24, 0xFF0000, 0xFF00, 0xFF, 0xFF0000);
struct FastPair {
  const PixelFormat* source;
  const PixelFormat* dest;
  int keyFlag;
  int alphaOnly;
};
const FastPair kFastPairs[] = {
    {&k24, &k565, 0, 0},          {&k24, &k555, 0, 0},    {&k24, &kXrgb, 0, 0},   {&kArgb, &k565, 0, 0},
    {&kArgb, &k555, 0, 0},        {&kArgb, &kXrgb, 0, 0}, {&kXrgb, &k565, 0, 0},  {&k32Any, &kXrgb, 0, 0},
    {&kXrgb, &kArgb, 1, 0},       {&k24, &kArgb, 0, 0},   {&kArgb, &kGrey, 0, 1}, {&kRgba, &kGrey, 0, 1},
    {&kRedAsAlpha, &kGrey, 0, 1}, {&kXrgb, &kGrey, 0, 1},
};

// Those pictures on those screens, in random rectangles, mirrored or not,
// with and without dithering, the key turned into alpha, and alpha bytes
// split off into an 8-bit plane: the fast paths give what the general path
// gives, padding and all.
TEST(ConvertPixelBlock, EveryFastPathEqualsTheGeneralPath) {
  using platform::cpu::VectorWidth;
  std::mt19937 rng(7);
  for (const FastPair& pair : kFastPairs) {
    for (int trial = 0; trial < 40; ++trial) {
      const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 4);
      std::vector<uint32_t> pixels(static_cast<size_t>(w * h));
      for (uint32_t& p : pixels) p = rng();
      Picture src(*pair.source, w, h, pixels);
      Options o;
      const int left = static_cast<int>(rng() % static_cast<unsigned>(w)),
                top = static_cast<int>(rng() % static_cast<unsigned>(h));
      o.rect = Rect{left, top, left + 1 + static_cast<int>(rng() % static_cast<unsigned>(w - left)), h};
      o.x = static_cast<int>(rng() % 3);
      o.y = static_cast<int>(rng() % 2);
      o.mirror = static_cast<int>(rng() % 2);
      o.dither = static_cast<int>(rng() % 3);
      o.keyFlag = pair.keyFlag;
      o.alphaOnly = pair.alphaOnly;
      o.key = pixels[0] & 0xFFFFFF;
      Picture general(*pair.dest, w + 2, h + 1);
      const Rect rect = o.rect;
      ASSERT_EQ(ConvertPixelBlockByGeneralPath(general.bytes.data(), general.pitch, &general.format, src.bytes.data(),
                                               src.pitch, &src.format, nullptr, 0, nullptr, o.x, o.y, &rect, o.mirror,
                                               o.keyFlag, o.key, o.dither, pair.alphaOnly),
                0);
      // Every vector width the processor has.
      for (VectorWidth width : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
        if (!platform::cpu::processorHas(width)) continue;
        Picture fast(*pair.dest, w + 2, h + 1);
        VectorWidth before = platform::cpu::limitVectors(width);
        ASSERT_EQ(Convert(fast, src, o), 0);
        platform::cpu::limitVectors(before);
        ASSERT_EQ(fast.bytes, general.bytes)
            << "source " << int{pair.source->bitsPerPixel} << " dest " << int{pair.dest->bitsPerPixel} << " w " << w
            << " dither " << o.dither << " vector width " << static_cast<int>(width);
      }
    }
  }
}

// The widest wide loop steps 16 pixels (64 bytes of 32-bit lanes) and its
// 24-bit loads read 18 pixels' room: widths 1 to 50 take it 0, 1 and 2
// times with every tail after it (up to 17 pixels), and so every loop and
// tail of the narrower widths too.
constexpr int kWidestRun = 2 * 16 + 18;

// The w x h pixels at `source` (rows `pitch` bytes apart) of the pair's
// source layout converted unmirrored and undithered, as the wide loops take
// them, at (x, 1) of a padded destination with each vector width the
// processor has: each gives what the general path gives, padding and all.
void ExpectEveryWidthGivesTheGeneralPath(const FastPair& pair, const uint8_t* source, int pitch, int w, int h, int x) {
  using platform::cpu::VectorWidth;
  const Rect rect{0, 0, w, h};
  const uint32_t key = uint32_t{source[0]} | uint32_t{source[1]} << 8 | uint32_t{source[2]} << 16;
  Picture general(*pair.dest, w + x + 1, h + 2);
  ASSERT_EQ(
      ConvertPixelBlockByGeneralPath(general.bytes.data(), general.pitch, &general.format, source, pitch, pair.source,
                                     nullptr, 0, nullptr, x, 1, &rect, 0, pair.keyFlag, key, 0, pair.alphaOnly),
      0);
  for (VectorWidth width : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
    if (!platform::cpu::processorHas(width)) continue;
    Picture fast(*pair.dest, w + x + 1, h + 2);
    const VectorWidth before = platform::cpu::limitVectors(width);
    const int result = ConvertPixelBlock(fast.bytes.data(), fast.pitch, &fast.format, source, pitch, pair.source,
                                         nullptr, 0, nullptr, x, 1, &rect, 0, pair.keyFlag, key, 0, pair.alphaOnly);
    platform::cpu::limitVectors(before);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(fast.bytes, general.bytes) << "source " << int{pair.source->bitsPerPixel} << " dest "
                                         << int{pair.dest->bitsPerPixel} << " w " << w << " vector width "
                                         << static_cast<int>(width);
  }
}

TEST(ConvertPixelBlock, TheWideLoopsEqualTheGeneralPathAtEveryWidth) {
  std::mt19937 rng(17);
  for (const FastPair& pair : kFastPairs) {
    for (int w = 1; w <= kWidestRun; ++w) {
      // Two rows, from the second column on, so that no row starts on a vector.
      std::vector<uint32_t> pixels(static_cast<size_t>((w + 1) * 2));
      for (uint32_t& p : pixels) p = rng();
      Picture src(*pair.source, w + 1, 2, pixels);
      ExpectEveryWidthGivesTheGeneralPath(pair, src.At(1, 0), src.pitch, w, 2, w % 3);
    }
  }
}

// A source whose last row ends where readable memory ends: the wide loops
// read no byte past a row's last pixel at any width, though a 24-bit step
// loads more bytes than the pixels it converts.
TEST(ConvertPixelBlock, TheWideLoopsReadNothingPastTheSourcesEnd) {
  testsupport::GuardedPage page;
  ASSERT_TRUE(page.Made());
  for (const FastPair& pair : kFastPairs) {
    for (int w = 1; w <= kWidestRun; ++w) {
      const int pitch = w * pair.source->bytesPerPixel;
      ExpectEveryWidthGivesTheGeneralPath(pair, page.End() - 2 * pitch, pitch, w, 2, 0);
    }
  }
}

// The fixed conversions and the alpha split have a wide loop of their own at
// each vector width, 64 bytes included: no width runs another width's loop.
TEST(ConvertPixelBlock, EachVectorWidthHasItsOwnWideLoops) {
  using platform::cpu::VectorWidth;
  for (int sourceBytes : {3, 4}) {
    for (PixelLayout screen : {PixelLayout::Rgb565, PixelLayout::Rgb555, PixelLayout::Rgb888}) {
      const auto at16 = pixelconvert::FixedWideFor(VectorWidth::Bytes16, sourceBytes, screen);
      const auto at32 = pixelconvert::FixedWideFor(VectorWidth::Bytes32, sourceBytes, screen);
      const auto at64 = pixelconvert::FixedWideFor(VectorWidth::Bytes64, sourceBytes, screen);
      EXPECT_TRUE(testsupport::OwnLoopAtEachWidth(at16, at32, at64) && at16 != at64)
          << "source bytes " << sourceBytes << " screen " << static_cast<int>(screen);
    }
    const auto at16 = pixelconvert::SplitAlphaWideFor(VectorWidth::Bytes16, sourceBytes);
    const auto at32 = pixelconvert::SplitAlphaWideFor(VectorWidth::Bytes32, sourceBytes);
    const auto at64 = pixelconvert::SplitAlphaWideFor(VectorWidth::Bytes64, sourceBytes);
    EXPECT_TRUE(testsupport::OwnLoopAtEachWidth(at16, at32, at64) && at16 != at64)
        << "the alpha split, source bytes " << sourceBytes;
  }
}

}  // namespace
