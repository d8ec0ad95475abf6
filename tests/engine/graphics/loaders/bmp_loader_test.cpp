// The bitmap loader: every bit count, palettes, bit fields, run-length
// pictures and the larger info headers come out as 24-bit top-down pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/loaders/image_loaders.h"
#include "support/picture_files.h"

namespace {

using testsupport::BmpFile;
using testsupport::BmpLayout;

// Takes ints so that values above 0x7F need no cast in the lists, and builds by push_back so that
// zero bytes are kept.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Written as 0xRRGGBB, the form of both the palettes and the expected pixels.
constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0;

struct BmpCase {
  const char* what;
  BmpLayout layout;
  std::vector<uint32_t> expected;  // top-down
};

// A negative height stands for a top-down picture, as in the file format; a positive one means the
// bottom row comes first in the pixels.
BmpLayout Layout(int width, int height, int bits, std::string pixels) {
  BmpLayout s;
  s.width = width;
  s.height = height;
  s.bits = bits;
  s.pixels = std::move(pixels);
  return s;
}

std::vector<BmpCase> Cases() {
  std::vector<BmpCase> cases;
  // Each byte holds two pixels, high half first: 0x12 0x00 is 1, 2, 0 or R, G, K for the bottom
  // row, and 0x21 0x20 is G, R, G for the top one. Rows are padded to 4 bytes.
  BmpLayout s = Layout(3, 2, 4, Bytes({0x12, 0x00, 0, 0, 0x21, 0x20, 0, 0}));  // bottom row first
  s.palette = {K, R, G};
  s.colorsUsed = 3;
  cases.push_back({"4 bits, bottom-up", s, {G, R, G, R, G, K}});
  s = Layout(2, -2, 8, Bytes({1, 0, 0, 0, 0, 1, 0, 0}));
  s.palette = {B, W};
  s.colorsUsed = 2;
  cases.push_back({"8 bits, top-down", s, {W, B, B, W}});
  // The pixels are 0x7C00 and 0x001F, low byte first. A full 5-bit channel of 31 must widen to
  // 255, not to 248.
  cases.push_back({"16 bits, 5:5:5", Layout(2, -1, 16, Bytes({0x00, 0x7C, 0x1F, 0x00})), {R, B}});
  s = Layout(2, -1, 16, Bytes({0xE0, 0x07, 0x00, 0xF8}));
  s.compression = 3;
  s.masks[0] = 0xF800;
  s.masks[1] = 0x07E0;
  s.masks[2] = 0x001F;
  cases.push_back({"16 bits, 5:6:5 fields", s, {G, R}});
  cases.push_back({"24 bits, bottom-up",
                   Layout(2, 2, 24, Bytes({1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0})),
                   {0x030303, 0x040404, 0x010101, 0x020202}});
  // Pixels are stored blue, green, red, so the bytes 1, 2, 3 read as 0x030201.
  cases.push_back({"24 bits, top-down", Layout(1, -2, 24, Bytes({1, 2, 3, 0, 4, 5, 6, 0})), {0x030201, 0x060504}});
  // The masks put red in the lowest byte, the reverse of the usual order, so a loader that ignored
  // them would swap the two pixels.
  s = Layout(2, -1, 32, Bytes({0xFF, 0, 0, 0, 0, 0, 0xFF, 0}));
  s.compression = 3;
  s.masks[0] = 0xFF;
  s.masks[1] = 0xFF00;
  s.masks[2] = 0xFF0000;
  cases.push_back({"32 bits, fields", s, {R, B}});
  s = Layout(2, 2, 8, Bytes({2, 1, 0, 0, 1, 0, 1, 2, 0, 1}));  // run, end of line, two runs, end
  s.compression = 1;
  s.palette = {K, R, G};
  s.colorsUsed = 3;
  cases.push_back({"8-bit runs", s, {K, G, R, R}});
  // A run of 3 with 0x12 alternates between the two halves of the byte: 1, 2, 1.
  s = Layout(3, 1, 4, Bytes({3, 0x12, 0, 1}));
  s.compression = 2;
  s.palette = {K, R, G};
  s.colorsUsed = 3;
  cases.push_back({"4-bit runs", s, {R, G, R}});
  s = Layout(2, 1, 8, Bytes({1, 1, 1, 2}));
  s.compression = 1;
  // The second run, 1 2, lies past these two bytes and is not read; its pixel stays at index 0,
  // which is K.
  s.imageSize = 2;  // the first run only
  s.palette = {K, R, G};
  s.colorsUsed = 3;
  cases.push_back({"runs end at the data size of the header", s, {R, K}});
  s = Layout(2, -1, 8, Bytes({1, 0, 0, 0}));
  s.headerSize = 124;
  s.palette = {G, B};
  s.colorsUsed = 2;
  cases.push_back({"a 124-byte header with its palette after it", s, {B, G}});
  s = Layout(1, -1, 32, Bytes({0, 0, 0xFF, 0}));
  s.headerSize = 108;
  s.compression = 3;
  s.masks[0] = 0xFF;
  s.masks[1] = 0xFF00;
  s.masks[2] = 0xFF0000;
  cases.push_back({"a 108-byte header holding the fields", s, {B}});
  // Only the header size changes here and below; the masks and the pixel stay, so blue must come
  // out again.
  s.headerSize = 52;
  cases.push_back({"a 52-byte header holding the fields", s, {B}});
  s.headerSize = 56;
  cases.push_back({"a 56-byte header holding the fields", s, {B}});
  // 0x40 is 01 in its top two bits, index 0 and then index 1. One bit allows 2 colours, so the
  // stated count must be cut to 2.
  s = Layout(2, -1, 1, Bytes({0x40, 0, 0, 0}));
  s.palette = {R, G};
  s.colorsUsed = 0xFFFFFFFF;
  cases.push_back({"a colour count above 2^bits is capped", s, {R, G}});
  return cases;
}

TEST(BmpLoader, EveryLayoutComesOutAs24BitTopDown) {
  for (const BmpCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    GraphImage image{};
    ASSERT_EQ(testsupport::LoadPictureBytes(LoadBmpImage, BmpFile(c.layout), &image), 0);
    EXPECT_EQ(image.format.bitsPerPixel, 24);
    EXPECT_EQ(image.format.redMask, 0xFF0000u);
    EXPECT_EQ(image.pitch, (image.width * 3 + 3) / 4 * 4);
    EXPECT_EQ(testsupport::PicturePixels(image), c.expected);
    // The pixels belong to the caller after a successful load.
    FreeGraphImagePixels(&image);
  }
}

// 33 bits need 5 bytes and are padded to 8, while the 24-bit row needs 99 and is padded to 100.
// Pixel 32 is the top bit of the fifth byte, just past the first four.
TEST(BmpLoader, OneBitRowsOf33PixelsComeOutWithPitch100) {
  BmpLayout s = Layout(33, 1, 1, Bytes({0x80, 0, 0, 0, 0x80, 0, 0, 0}));  // rows of 8 bytes
  s.palette = {K, W};
  GraphImage image{};
  ASSERT_EQ(testsupport::LoadPictureBytes(LoadBmpImage, BmpFile(s), &image), 0);
  EXPECT_EQ(image.pitch, 100);
  EXPECT_EQ(GetImagePixel(&image, 0, 0), W);
  EXPECT_EQ(GetImagePixel(&image, 1, 0), K);
  EXPECT_EQ(GetImagePixel(&image, 32, 0), W);
  FreeGraphImagePixels(&image);
}

}  // namespace
