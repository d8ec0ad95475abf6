// PNG and JPEG pictures written with their libraries in the test and read
// back through the engine's stream.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/loaders/image_loaders.h"
#include "support/picture_files.h"

namespace {

using testsupport::JpegFile;
using testsupport::LoadPictureBytes;
using testsupport::PicturePixels;
using testsupport::PngFile;

// Encodes small pictures to PNG and JPEG in memory, loads them through the engine's stream and
// compares format, pitch and pixels. PNG is lossless, so its pixels must match exactly, while JPEG
// pixels go through a per-channel tolerance. Raw sample bytes are spelled as integer lists, which
// keeps zero bytes and values above 0x7F intact. A successful load leaves pixel memory with the
// test, which frees it before the image is used again.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// One PNG and the picture it must become. The expected values hold one word per pixel with alpha
// on top; an 8-bit pixel shows its grey in all four bytes, so 0x80 is listed as 0x80808080, and a
// 24-bit pixel has a zero top byte.
struct PngCase {
  const char* what;
  std::string file;
  int bits;
  int pitch;
  std::vector<uint32_t> expected;
};

TEST(PngLoader, EveryColourTypeComesOutAsGreyColourOrColourWithAlpha) {
  // Five rows of five colours, each its own, stored in the seven passes.
  std::vector<std::string> rows;
  // Collects the same pixels in reading order, so the de-interlaced result can be compared
  // directly with what went in.
  std::vector<uint32_t> colours;
  for (int y = 0; y < 5; ++y) {
    rows.emplace_back();
    for (int x = 0; x < 5; ++x) {
      // The blue value 5 * y + x runs from 0 to 24 without repeats, so a pixel put in the wrong
      // place by one of the interlace passes cannot match by chance.
      rows.back() += Bytes({40 * x, 40 * y, 5 * y + x});
      colours.push_back(static_cast<uint32_t>(40 * x << 16 | 40 * y << 8 | (5 * y + x)));
    }
  }
  // Packed samples are read from the high bits down: 0xA0 starts 1, 0, 1, and 0x1B starts 00, 01.
  // Small greys are stretched to the full range, so 2-bit 1 becomes 0x55 and 4-bit 7 becomes 0x77,
  // while 16-bit samples keep their high byte. Transparency given for palette entry 0 alone leaves
  // entry 1 opaque. For grey and colour, the one pixel equal to the transparent value gets alpha 0
  // and keeps its colour.
  const PngCase cases[] = {
      {"interlaced colour", PngFile(5, 5, PNG_COLOR_TYPE_RGB, 8, rows, {}, {}, true), 24, 15, colours},
      {"1-bit palette",
       PngFile(3, 1, PNG_COLOR_TYPE_PALETTE, 1, {Bytes({0xA0})}, {0xFF0000, 0x00FF00}),
       24,
       9,
       {0x00FF00, 0xFF0000, 0x00FF00}},
      {"palette with transparency",
       PngFile(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {Bytes({0, 1})}, {0xFF0000, 0x0000FF}, Bytes({0x40})),
       32,
       8,
       {0x40FF0000, 0xFF0000FF}},
      {"RGBA",
       PngFile(2, 1, PNG_COLOR_TYPE_RGBA, 8, {Bytes({1, 2, 3, 4, 5, 6, 7, 8})}),
       32,
       8,
       {0x04010203, 0x08050607}},
      {"16-bit RGB",
       PngFile(1, 1, PNG_COLOR_TYPE_RGB, 16, {Bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC})}),
       24,
       3,
       {0x12569A}},
      {"8-bit grey",
       PngFile(3, 1, PNG_COLOR_TYPE_GRAY, 8, {Bytes({0, 0x80, 0xFF})}),
       8,
       3,
       {0, 0x80808080, 0xFFFFFFFF}},
      {"1-bit grey", PngFile(3, 1, PNG_COLOR_TYPE_GRAY, 1, {Bytes({0xA0})}), 8, 3, {0xFFFFFFFF, 0, 0xFFFFFFFF}},
      {"2-bit grey", PngFile(2, 1, PNG_COLOR_TYPE_GRAY, 2, {Bytes({0x1B})}), 8, 2, {0, 0x55555555}},
      {"4-bit grey", PngFile(3, 1, PNG_COLOR_TYPE_GRAY, 4, {Bytes({0x0F, 0x70})}), 8, 3, {0, 0xFFFFFFFF, 0x77777777}},
      {"16-bit grey",
       PngFile(2, 1, PNG_COLOR_TYPE_GRAY, 16, {Bytes({0x12, 0x34, 0xAB, 0xCD})}),
       8,
       2,
       {0x12121212, 0xABABABAB}},
      {"4-bit grey with transparency",
       PngFile(2, 1, PNG_COLOR_TYPE_GRAY, 4, {Bytes({0x7C})}, {}, Bytes({7})),
       32,
       8,
       {0x00777777, 0xFFCCCCCC}},
      {"grey with alpha", PngFile(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {Bytes({0x30, 0x90})}), 32, 4, {0x90303030}},
      {"grey with transparency",
       PngFile(2, 1, PNG_COLOR_TYPE_GRAY, 8, {Bytes({7, 9})}, {}, Bytes({7})),
       32,
       8,
       {0x00070707, 0xFF090909}},
      {"colour with transparency",
       PngFile(2, 1, PNG_COLOR_TYPE_RGB, 8, {Bytes({7, 8, 9, 1, 2, 3})}, {}, Bytes({7, 8, 9})),
       32,
       8,
       {0x00070809, 0xFF010203}},
  };
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.what);
    GraphImage image{};
    ASSERT_EQ(LoadPictureBytes(LoadPngImage, c.file, &image), 0);
    EXPECT_EQ(image.format.bitsPerPixel, c.bits);
    // Rows are packed without padding: three 24-bit pixels give 9, not 12.
    EXPECT_EQ(image.pitch, c.pitch);
    EXPECT_EQ(PicturePixels(image), c.expected);
    FreeGraphImagePixels(&image);
  }
}

// Noise does not compress, so the file is several of the loader's read
// blocks long; a file cut after the first blocks is refused.
TEST(PngLoader, AFileOfManyReadBlocksComesOutWholeAndACutOneIsRefused) {
  constexpr int kWidth = 150, kHeight = 120;
  // The fixed seed gives the same noise on each run, so the size check and the cut below do not
  // vary.
  std::mt19937 rng(11);
  std::vector<std::string> rows;
  std::vector<uint32_t> expected;
  for (int y = 0; y < kHeight; ++y) {
    std::string row;
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t argb = rng();
      // PNG stores red, green, blue, alpha, so the top byte of the word goes last. The expected
      // list keeps the word as drawn.
      row += Bytes({static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF),
                    static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24)});
      expected.push_back(argb);
    }
    rows.push_back(row);
  }
  const std::string file = PngFile(kWidth, kHeight, PNG_COLOR_TYPE_RGBA, 8, rows);
  // Guards the test's premise: 150 x 120 x 4 is 72000 raw bytes, and if they shrank much the cut
  // at 40000 might no longer fall inside the pixel data.
  ASSERT_GT(file.size(), 65536u);
  GraphImage image{};
  ASSERT_EQ(LoadPictureBytes(LoadPngImage, file, &image), 0);
  EXPECT_EQ(PicturePixels(image), expected);
  FreeGraphImagePixels(&image);
  EXPECT_EQ(LoadPictureBytes(LoadPngImage, file.substr(0, 40000), &image), -1);
}

// Compares byte by byte because JPEG is lossy and a difference of whole words would mix channels.
// 0x64 against 0x68 passes and 0x69 fails; 0x00FF and 0x0100 are one apart as numbers, yet their
// low bytes differ by 255 and fail.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 4) return false;
  }
  return true;
}

TEST(JpegLoader, GreyPicturesAreOneBytePixelsAndColourIsBlueGreenRed) {
  GraphImage image{};
  ASSERT_EQ(LoadPictureBytes(LoadJpegImage, JpegFile(5, 3, 1, std::string(15, '\x64')), &image), 0);
  EXPECT_EQ(image.format.bitsPerPixel, 8);
  EXPECT_EQ(image.format.alphaWidth, 8);  // the grey value serves as alpha too
  EXPECT_EQ(image.pitch, 5);
  // Column 4 of row 2 is the last pixel of the 5 x 3 picture, so a wrong row step would show here.
  EXPECT_TRUE(Near(GetImagePixel(&image, 4, 2), 0x64646464));
  FreeGraphImagePixels(&image);

  std::string colour;
  // Eight equal pixels fill the 4 x 2 picture. A flat colour keeps compression error small enough
  // for the tolerance.
  for (int i = 0; i < 8; ++i) colour += Bytes({0xC8, 0x32, 0x10});
  const std::string file = JpegFile(4, 2, 3, colour);
  ASSERT_EQ(LoadPictureBytes(LoadJpegImage, file, &image), 0);
  EXPECT_EQ(image.format.bitsPerPixel, 24);
  EXPECT_EQ(image.pitch, 12);
  // The samples went in red first; the pixel reads back with red in the high byte, which means
  // blue comes first in memory.
  EXPECT_TRUE(Near(GetImagePixel(&image, 3, 1), 0xC83210)) << std::hex << GetImagePixel(&image, 3, 1);
  FreeGraphImagePixels(&image);

  // A stream that ends early is finished with an end marker and still decodes.
  ASSERT_EQ(LoadPictureBytes(LoadJpegImage, file.substr(0, file.size() - 2), &image), 0);
  EXPECT_EQ(image.width, 4);
  FreeGraphImagePixels(&image);
}

}  // namespace
