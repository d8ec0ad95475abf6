// Device-independent bitmaps: every source layout read through a palette or
// masks, run-length pictures with their runs, deltas and literals bounded,
// mirrored stretching, clipped copies and the layouts refused.
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/testing/fault_testing.h"

namespace {

using namespace platform::gdi;

// A top-down 24-bit target filled with one colour, and a context on it.
struct Target {
  // The negated height makes the section top-down, so At and Set can reach row y at bits() + y *
  // rowBytes() without flipping it. The size must be one createDIBSection accepts: it returns null
  // for a refused layout, and At, Set and Row all dereference bitmap unchecked.
  explicit Target(int width, int height, uint32_t fill = 0) {
    BitmapInfo info;
    info.width = width;
    info.height = -height;
    info.bitCount = 24;
    bitmap.reset(createDIBSection(info));
    dc.select(bitmap.get());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) Set(x, y, fill);
    }
  }
  // Pixels are stored blue, green, red, so bytes 1, 2, 3 read back as 0x030201. Stepping by
  // rowBytes() rather than 3 * width skips the padding that ends a row.
  uint32_t At(int x, int y) const {
    const uint8_t* p = bitmap->bits() + y * bitmap->rowBytes() + 3 * x;
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  }
  void Set(int x, int y, uint32_t rgb) {
    uint8_t* p = bitmap->bits() + y * bitmap->rowBytes() + 3 * x;
    p[0] = static_cast<uint8_t>(rgb);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb >> 16);
  }
  std::vector<uint32_t> Row(int y) const {
    std::vector<uint32_t> row;
    for (int x = 0; x < bitmap->width(); ++x) row.push_back(At(x, y));
    return row;
  }
  // Declared before dc so that it is destroyed after the context that has it selected.
  std::unique_ptr<Bitmap> bitmap;
  DeviceContext dc;
};

// The sign of height picks the row order: positive means the first row in memory is the bottom
// one, negative the top one.
BitmapInfo Layout(int width, int height, int bits, BitmapCompression c = BitmapCompression::None) {
  BitmapInfo info;
  info.width = width;
  info.height = height;
  info.bitCount = bits;
  info.compression = c;
  return info;
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

TEST(Bitmap, EveryUncompressedLayoutReadsItsColours) {
  struct Case {
    const char* what;
    BitmapInfo info;
    std::vector<uint8_t> bits;  // one top-down row of three pixels
    std::vector<uint32_t> expected;
  };
  BitmapInfo one = Layout(3, -1, 1);
  one.colorCount = 2;
  one.colors[0] = kBlue;
  one.colors[1] = kWhite;
  BitmapInfo four = Layout(3, -1, 4);
  four.colorCount = 3;
  four.colors[1] = kRed;
  four.colors[2] = kGreen;
  // Entry 0 is not set here, yet the case below expects index 0 to come out black, so it relies on
  // BitmapInfo starting with a zeroed palette.
  BitmapInfo eight = Layout(3, -1, 8);
  eight.colorCount = 2;
  eight.colors[1] = kGreen;
  BitmapInfo fields565 = Layout(3, -1, 16, BitmapCompression::BitFields);
  fields565.redMask = 0xF800;
  fields565.greenMask = 0x07E0;
  fields565.blueMask = 0x001F;
  // These masks put red in the lowest byte, the reverse of the plain 32-bit layout: bytes 1, 2, 3
  // give 0x010203 here and 0x030201 there.
  BitmapInfo fieldsAbgr = Layout(3, -1, 32, BitmapCompression::BitFields);
  fieldsAbgr.redMask = 0x000000FF;
  fieldsAbgr.greenMask = 0x0000FF00;
  fieldsAbgr.blueMask = 0x00FF0000;
  // Rows are padded to four bytes, hence the trailing zeros. Sub-byte pixels are taken from the
  // high end, so 0x12 is index 1, then 2. Sixteen-bit pixels are little-endian: 0x00, 0x7C is
  // 0x7C00, full red in 5:5:5. The value 0x0010 is blue 16 of 31, and 16 * 255 / 31 truncates to
  // 131, or 0x83; repeating the high bits instead would give 0x84.
  const Case cases[] = {
      {"1 bit", one, {0b10100000, 0, 0, 0}, {kWhite, kBlue, kWhite}},
      {"4 bits, an index past the palette is black", four, {0x12, 0x90, 0, 0}, {kRed, kGreen, 0}},
      {"8 bits", eight, {1, 0, 1, 0}, {kGreen, 0, kGreen}},
      {"16 bits as 5:5:5", Layout(3, -1, 16), {0x00, 0x7C, 0xE0, 0x03, 0x10, 0x00, 0, 0}, {kRed, kGreen, 0x000083}},
      {"16 bits as 5:6:5 fields", fields565, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0}, {kRed, kGreen, kBlue}},
      {"24 bits", Layout(3, -1, 24), {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}, {0x030201, 0x060504, 0x090807}},
      {"32 bits", Layout(3, -1, 32), {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99}, {0x030201, 0x060504, 0x090807}},
      {"32 bits in other fields", fieldsAbgr, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}, {0x010203, 0x040506, 0x070809}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Target t(3, 1);
    EXPECT_EQ(setDIBitsToDevice(&t.dc, 0, 0, c.info, c.bits.data()), 1);
    EXPECT_EQ(t.Row(0), c.expected);
  }
}

TEST(Bitmap, BottomUpRowsComeOutTopDownAndDrawingIsClipped) {
  const uint8_t bits[] = {1, 1, 1, 0, 2, 2, 2, 0};  // the bottom row first
  Target t(2, 2, kWhite);
  EXPECT_EQ(setDIBitsToDevice(&t.dc, 1, 0, Layout(1, 2, 24), bits), 2);
  EXPECT_EQ(t.Row(0), (std::vector<uint32_t>{kWhite, 0x020202}));
  EXPECT_EQ(t.Row(1), (std::vector<uint32_t>{kWhite, 0x010101}));
  // The result is the picture's row count even when clipping leaves nothing to draw, so it cannot
  // be used to tell whether pixels changed.
  EXPECT_EQ(setDIBitsToDevice(&t.dc, -5, 7, Layout(1, 2, 24), bits), 2);  // nothing lands
}

// The depth has to match the compression, and imageSize is the bound the decoder gets on its data.
// Height stays positive because top-down run-length pictures are refused. Entry 0 is black, unlike
// the grey background in the tests, so a drawn index 0 can be told from an untouched pixel.
BitmapInfo Encoded(int width, int height, BitmapCompression c, const std::vector<uint8_t>& data) {
  BitmapInfo info = Layout(width, height, c == BitmapCompression::Rle8 ? 8 : 4, c);
  info.imageSize = static_cast<uint32_t>(data.size());
  info.colorCount = 4;
  info.colors[0] = 0x000000;
  info.colors[1] = kRed;
  info.colors[2] = kGreen;
  info.colors[3] = kBlue;
  return info;
}

TEST(Bitmap, RunLengthPicturesDrawRunsLiteralsAndDeltas) {
  constexpr uint32_t k = 0x777777;  // what the picture leaves alone
  // 8-bit, 4 x 3, bottom row first: a run of 2, a literal of 3 (padded),
  // end of line, delta (1, 1), a run of 1, end of picture.
  const std::vector<uint8_t> rle8 = {2, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1};
  // The run fills columns 0 and 1, and the literal 2, 3, 1 has room for only its first two pixels
  // in a row of 4, so the last is dropped. End of line moves to column 0 of the middle row, and
  // the delta moves on to column 1 of the top row, leaving the middle row untouched.
  Target t8(4, 3, k);
  EXPECT_EQ(setDIBitsToDevice(&t8.dc, 0, 0, Encoded(4, 3, BitmapCompression::Rle8, rle8), rle8.data()), 3);
  EXPECT_EQ(t8.Row(2), (std::vector<uint32_t>{kRed, kRed, kGreen, kBlue}));
  EXPECT_EQ(t8.Row(1), (std::vector<uint32_t>{k, k, k, k}));
  EXPECT_EQ(t8.Row(0), (std::vector<uint32_t>{k, kBlue, k, k}));

  // 4-bit, 6 x 1: a run of 3 alternating nibbles, a literal of 3 nibbles.
  const std::vector<uint8_t> rle4 = {3, 0x12, 0, 3, 0x30, 0x10, 0, 1};
  // Three nibbles fill two bytes, already an even count, so no pad follows the literal. Its middle
  // nibble is index 0, which is drawn as black and not skipped.
  Target t4(6, 1, k);
  EXPECT_EQ(setDIBitsToDevice(&t4.dc, 0, 0, Encoded(6, 1, BitmapCompression::Rle4, rle4), rle4.data()), 1);
  EXPECT_EQ(t4.Row(0), (std::vector<uint32_t>{kRed, kGreen, kRed, kBlue, 0, kRed}));
}

// The pad byte matters in the first two cases: a reader that failed to skip it would see 0, 1, the
// end-of-picture mark, and leave the last pixel grey. In the fourth, the end of line leaves the
// one-row picture, so the green run after it must not overwrite the red pixel.
TEST(Bitmap, RunLengthDataIsReadToItsLastByteAndEachRunStaysInItsRow) {
  constexpr uint32_t k = 0x777777;  // what the picture leaves alone
  constexpr BitmapCompression Rle8 = BitmapCompression::Rle8, Rle4 = BitmapCompression::Rle4;
  struct Case {
    const char* what;
    BitmapCompression compression;
    int width;
    int height;
    std::vector<uint8_t> data;
    std::vector<uint32_t> expected;  // top-down
  };
  // The first two end in a run whose value is the data's last byte, with
  // no end-of-picture mark after it.
  const Case cases[] = {
      {"8-bit literal of 3 and its pad, then a run", Rle8, 4, 1, {0, 3, 1, 2, 3, 0, 1, 1}, {kRed, kGreen, kBlue, kRed}},
      {"4-bit literal of 5 and its pad, then a run",
       Rle4,
       6,
       1,
       {0, 5, 0x12, 0x31, 0x20, 0, 1, 0x30},
       {kRed, kGreen, kBlue, kRed, kGreen, kBlue}},
      {"a run past the row's end stops there", Rle8, 2, 2, {2, 1, 0, 0, 3, 2, 0, 1}, {kGreen, kGreen, kRed, kRed}},
      {"lines past the top row are left out", Rle8, 1, 1, {1, 1, 0, 0, 1, 2}, {kRed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Target t(c.width, c.height, k);
    EXPECT_EQ(setDIBitsToDevice(&t.dc, 0, 0, Encoded(c.width, c.height, c.compression, c.data), c.data.data()),
              c.height);
    std::vector<uint32_t> drawn;
    for (int y = 0; y < c.height; ++y) {
      for (uint32_t pixel : t.Row(y)) drawn.push_back(pixel);
    }
    EXPECT_EQ(drawn, c.expected);
  }
}

TEST(Bitmap, HostileRunLengthDataStaysInsideThePicture) {
  // Each stays within its 3 x 2 picture and its data (the sanitizer build
  // checks every access); the drawn rows are counted.
  const std::vector<std::vector<uint8_t>> cases = {
      {255, 1, 255, 2, 255, 3},              // runs far past every row
      {0, 2, 255, 255, 1, 1},                // a delta past the picture
      {0, 2, 2},                             // a delta cut short by the data
      {0, 200, 1, 2},                        // a literal longer than the data
      {0, 5, 1, 2, 3, 1, 2, 0, 0, 0, 0, 0},  // literals past the row end, more lines than rows
      {7},                                   // half a pair
  };
  // The same bytes take different paths in the two formats, since a literal count means bytes in
  // one and nibbles in the other: 0, 5 is followed by five bytes and a pad for Rle8, but three
  // bytes and a pad for Rle4.
  for (BitmapCompression c : {BitmapCompression::Rle8, BitmapCompression::Rle4}) {
    for (const auto& data : cases) {
      Target t(3, 2);
      EXPECT_EQ(setDIBitsToDevice(&t.dc, 0, 0, Encoded(3, 2, c, data), data.data()), 2);
    }
  }
}

TEST(Bitmap, StretchWithANegativeSourceWidthMirrorsEachRow) {
  const uint8_t bits[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0};
  Target t(3, 1);
  // Source column 2 is the first one read, and the width of -3 walks left from it through columns
  // 2, 1, 0.
  EXPECT_EQ(stretchDIBits(&t.dc, 0, 0, 3, 1, 2, 0, -3, 1, Layout(3, -1, 24), bits), 1);
  EXPECT_EQ(t.Row(0), (std::vector<uint32_t>{0x030303, 0x020202, 0x010101}));
  // Each source column covers two target columns: x * 3 / 6 gives 0, 0, 1, 1, 2, 2.
  Target doubled(6, 1);
  stretchDIBits(&doubled.dc, 0, 0, 6, 1, 0, 0, 3, 1, Layout(3, -1, 24), bits);
  EXPECT_EQ(doubled.Row(0), (std::vector<uint32_t>{0x010101, 0x010101, 0x020202, 0x020202, 0x030303, 0x030303}));
}

TEST(Bitmap, CopiesAreClippedToBothContextsAndMapToAnEightBitPalette) {
  Target source(3, 2);
  source.Set(0, 0, kRed);
  source.Set(1, 0, kGreen);
  source.Set(2, 1, 0x0000F0);
  BitmapInfo paletted = Layout(2, -2, 8);
  paletted.colorCount = 3;
  paletted.colors[0] = kRed;
  paletted.colors[1] = kGreen;
  paletted.colors[2] = kBlue;
  std::unique_ptr<Bitmap> dest(createDIBSection(paletted));
  DeviceContext dc;
  dc.select(dest.get());
  // Starting at x = -1 drops source column 0 with its red pixel, so target column 0 shows source
  // column 1. The height of 5 is cut to the 2 rows both bitmaps have. The black pixels go
  // unchecked because black is equally far from all three palette entries.
  EXPECT_TRUE(bitBlt(&dc, -1, 0, 3, 5, &source.dc, 0, 0));
  const uint8_t* row0 = dest->bits();
  const uint8_t* row1 = row0 + dest->rowBytes();
  EXPECT_EQ(row0[0], 1);  // green
  EXPECT_EQ(row1[1], 2);  // the nearest entry to a dark blue
  // With no bitmap selected there is nothing to draw on, and the copy reports failure.
  DeviceContext empty;
  EXPECT_FALSE(bitBlt(&empty, 0, 0, 1, 1, &source.dc, 0, 0));
}

TEST(Bitmap, LayoutsOutsideTheRulesAreRefused) {
  BitmapInfo bigPalette = Layout(1, 1, 4);
  bigPalette.colorCount = 17;
  // The data is a valid end-of-picture mark, so the negative height is the only reason to refuse
  // this one.
  BitmapInfo rleTopDown = Encoded(1, 1, BitmapCompression::Rle8, {0, 1});
  rleTopDown.height = -1;
  BitmapInfo rleNoData = Encoded(1, 1, BitmapCompression::Rle8, {});
  // Among these, INT_MIN has no positive counterpart in an int, so its row count cannot be found
  // by negation, and the last layout would need 2^42 bytes of pixels.
  const BitmapInfo refused[] = {
      Layout(0, 1, 24),
      Layout(1, 0, 24),
      Layout(1, INT_MIN, 24),
      Layout(1, 1, 2),
      Layout(1, 1, 24, BitmapCompression::BitFields),
      Layout(1, 1, 4, BitmapCompression::Rle8),
      bigPalette,
      rleTopDown,
      rleNoData,
      Layout(1 << 20, 1 << 20, 32),
  };
  for (const BitmapInfo& info : refused) {
    EXPECT_FALSE(isValidBitmapInfo(info));
    EXPECT_EQ(createDIBSection(info), nullptr);
  }
  // Rows round up to whole bytes and then to a multiple of four: 33 bits need 5 bytes and take 8,
  // while 120 bits need 15 and take 16.
  EXPECT_EQ(bitmapRowBytes(33, 1), 8);
  EXPECT_EQ(bitmapRowBytes(5, 24), 16);
}

TEST(Bitmap, ASectionCanBeRefusedOnPurpose) {
  // Once makes only the next creation fail. The same layout succeeds on the second call, which
  // shows that the null came from the injected fault and not from the layout.
  platform::fault::inject("gdi.createDIBSection", platform::fault::Mode::Once);
  EXPECT_EQ(createDIBSection(Layout(1, 1, 24)), nullptr);
  std::unique_ptr<Bitmap> later(createDIBSection(Layout(1, 1, 24)));
  EXPECT_NE(later, nullptr);
  // Injected faults outlive the test body unless cleared. The checks above are EXPECT, not ASSERT,
  // so this line is reached even when one of them fails.
  platform::fault::clearAll();
}

}  // namespace
