// The raw "BGRA" format, TGA of the four types with and without the 2.0
// footer, and DDS described by masks or by a format code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/loaders/image_loaders.h"
#include "support/picture_files.h"

namespace {

using testsupport::LoadPictureBytes;
using testsupport::PicturePixels;

// Builds raw picture files byte by byte, loads them and checks the resulting masks, pitch and
// pixels. The BGRA and DDS tests write their layouts inline, while the TGA test runs a table
// through one loop. Pixel words are little-endian, so file bytes 1, 2, 3, 4 read as 0x04030201,
// with blue lowest and alpha on top. Layout structs are reused between cases, so a field keeps its
// last value until the struct is reset.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(BgraLoader, EightAndSixteenBitChannelsGiveThirtyTwoBitPixels) {
  GraphImage image{};
  ASSERT_EQ(
      LoadPictureBytes(LoadBgraImage, testsupport::BgraFile(0x08080808, 2, 1, Bytes({1, 2, 3, 4, 5, 6, 7, 8})), &image),
      0);
  EXPECT_EQ(image.pitch, 8);
  EXPECT_EQ(image.format.alphaMask, 0xFF000000u);
  EXPECT_EQ(PicturePixels(image), (std::vector<uint32_t>{0x04030201, 0x08070605}));
  FreeGraphImagePixels(&image);

  // Each 16-bit channel is stored low byte first and keeps its high byte, so 00 11 becomes 0x11.
  // The low bytes are zero, so rounding plays no part.
  const std::string wide = Bytes({0x00, 0x11, 0x00, 0x22, 0x00, 0x33, 0x00, 0x44});
  ASSERT_EQ(LoadPictureBytes(LoadBgraImage, testsupport::BgraFile(0x10101010, 1, 1, wide), &image), 0);
  EXPECT_EQ(std::string(static_cast<char*>(image.pixels), 4), Bytes({0x11, 0x22, 0x33, 0x44}));
  FreeGraphImagePixels(&image);
}

// One TGA layout and its result. An alpha mask of 0 means the loaded format has no alpha channel,
// whatever the file's fourth byte holds.
struct TgaCase {
  const char* what;
  testsupport::TgaLayout layout;
  uint32_t alphaMask;
  std::vector<uint32_t> expected;  // top-down, as 0xAARRGGBB
};

// Builds the table step by step. Assigning {} to the layout starts a fresh case; without it a case
// deliberately changes only a few fields of the one before, so moving or inserting cases can alter
// those that follow.
std::vector<TgaCase> TgaCases() {
  std::vector<TgaCase> cases;
  testsupport::TgaLayout s;
  s.width = 2;
  s.height = 2;
  s.descriptor = 0;  // bottom-up
  // The first six bytes are the bottom row, so pixels 3 and 4 lead the expected list.
  s.data = Bytes({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4});
  cases.push_back({"true colour, bottom-up, no footer", s, 0, {0x030303, 0x040404, 0x010101, 0x020202}});

  s = {};
  s.pixelBits = 32;
  s.width = 2;
  s.data = Bytes({1, 2, 3, 0x80, 4, 5, 6, 0x90});
  cases.push_back({"32 bits without a footer keeps alpha", s, 0xFF000000, {0x80030201, 0x90060504}});
  s.footer = true;
  // The pixel bytes are those of the previous case; only the extension area's statement makes the
  // loader drop 0x80 and 0x90.
  s.attributeType = 0;
  cases.push_back({"an extension area that says no alpha", s, 0, {0x030201, 0x060504}});
  s.attributeType = -1;
  cases.push_back({"a footer without an extension area", s, 0xFF000000, {0x80030201, 0x90060504}});

  s = {};
  s.colorMapType = 1;
  s.mapLength = 2;
  s.mapEntryBits = 15;  // two bytes an entry
  // Two entries take four bytes. Rounding 15 bits down to one byte each would start the pixels at
  // 0x33 and give 0x014433.
  s.colorMap = Bytes({0x11, 0x22, 0x33, 0x44});
  s.data = Bytes({1, 2, 3});
  cases.push_back({"true colour after a colour map of 15-bit entries", s, 0, {0x030201}});

  s = {};
  s.type = 1;
  s.pixelBits = 8;
  s.width = 3;
  s.colorMapType = 1;
  // Indices count from 2, so index 3 picks the second stored entry, 0x7F0000FF. Index 0 lies below
  // the map and comes out as 0.
  s.mapFirst = 2;
  s.mapLength = 2;
  s.mapEntryBits = 32;
  s.colorMap = Bytes({0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0x7F});  // entries 2 and 3
  s.data = Bytes({3, 2, 0});
  cases.push_back({"colour-mapped with 32-bit entries", s, 0xFF000000, {0x7F0000FF, 0xFFFF0000, 0}});

  s.type = 9;
  // The high bit marks a run and the low seven bits hold the count less one: 0x81 repeats index 2
  // twice, and 0x00 introduces a single literal.
  s.data = Bytes({0x81, 2, 0x00, 3});  // a run of two, then one literal
  cases.push_back({"colour-mapped runs", s, 0xFF000000, {0xFFFF0000, 0xFFFF0000, 0x7F0000FF}});

  s = {};
  s.type = 10;
  s.pixelBits = 16;
  s.width = 3;
  s.descriptor = 0x30;  // top-down, right to left
  s.footer = true;
  s.attributeType = 3;
  // Three literals from the right: red with alpha, blue, black.
  s.data = Bytes({0x02, 0x00, 0xFC, 0x1F, 0x00, 0x00, 0x00});
  // Five-bit fields are shifted up without filling the low bits: red 31 reads as 0xF8 and the
  // single alpha bit as 0x80. The right-to-left order puts the first stored pixel last.
  cases.push_back({"true-colour runs of 16 bits with alpha, right to left", s, 0x8000, {0, 0x000000F8, 0x80F80000}});
  s.data = Bytes({0x82, 0x00, 0xFC, 0x05});  // a run of three, then more than needed
  cases.push_back({"runs are cut to the pixels left", s, 0x8000, {0x80F80000, 0x80F80000, 0x80F80000}});

  s = {};
  s.type = 10;
  s.width = 3;
  // The run needs just one stored value for its two pixels, so data ending right after 4, 5, 6 is
  // complete.
  s.data = Bytes({0x00, 1, 2, 3, 0x81, 4, 5, 6});  // a literal, then a run whose value is the last byte
  cases.push_back({"a run that ends the data", s, 0, {0x030201, 0x060504, 0x060504}});
  s.footer = true;  // without an extension area: the data ends where the footer begins
  cases.push_back({"a run that ends the data before the footer", s, 0, {0x030201, 0x060504, 0x060504}});

  // The largest sides, in runs of 128 and one of 127.
  std::string runs;
  // 31 runs of 128 and one of 127 make 3968 + 127 = 4095 pixels.
  for (int i = 0; i < 32; ++i) runs += Bytes({i < 31 ? 0xFF : 0xFE, 1, 2, 3});
  s = {};
  s.type = 10;
  s.width = 4095;
  s.data = runs;
  cases.push_back({"4095 pixels wide", s, 0, std::vector<uint32_t>(4095, 0x030201)});
  // With one pixel a row, the same data makes a run continue across 128 rows, so runs must not
  // stop at a row's end.
  s.width = 1;
  s.height = 4095;
  cases.push_back({"4095 pixels high", s, 0, std::vector<uint32_t>(4095, 0x030201)});

  s = {};
  s.type = 1;
  s.pixelBits = 8;
  s.width = 2;
  s.colorMapType = 1;
  // 254 + 2 = 256, so the map just fits the range of a one-byte index.
  s.mapFirst = 254;
  s.mapLength = 2;
  s.mapEntryBits = 24;
  s.colorMap = Bytes({1, 2, 3, 4, 5, 6});  // entries 254 and 255
  s.data = Bytes({255, 254});
  cases.push_back({"a colour map that ends at entry 255", s, 0, {0x060504, 0x030201}});
  return cases;
}

TEST(TgaLoader, TheFourTypesComeOutTopDownLeftToRight) {
  for (const TgaCase& c : TgaCases()) {
    SCOPED_TRACE(c.what);
    GraphImage image{};
    ASSERT_EQ(LoadPictureBytes(LoadTgaImage, testsupport::TgaFile(c.layout), &image), 0);
    EXPECT_EQ(image.format.alphaMask, c.alphaMask);
    // Whatever the file's layout, loaded rows carry no padding.
    EXPECT_EQ(image.pitch, image.width * image.format.bytesPerPixel);
    EXPECT_EQ(PicturePixels(image), c.expected);
    FreeGraphImagePixels(&image);
  }
}

TEST(DdsLoader, MasksOrAFormatCodeDescribeThePixels) {
  testsupport::DdsLayout s;
  s.formatFlags = 0x41;
  // Only the alpha mask is set here; its width 8 and shift 24 must be worked out from the mask's
  // bits.
  s.masks[3] = 0xFF000000;
  s.pixels = Bytes({1, 2, 3, 4});
  GraphImage image{};
  ASSERT_EQ(LoadPictureBytes(LoadDdsImage, testsupport::DdsFile(s), &image), 0);
  EXPECT_EQ(image.format.alphaWidth, 8);
  EXPECT_EQ(image.format.alphaShift, 24);
  EXPECT_EQ(GetImagePixel(&image, 0, 0), 0x04030201u);
  FreeGraphImagePixels(&image);

  s = {};
  s.width = 2;
  s.height = 2;
  s.formatFlags = 4;
  s.fourCC = 21;  // A8R8G8B8
  s.flags = 8;
  // Two pixels need 8 bytes, so each row ends in 4 spare ones. The loader keeps the file's pitch,
  // and reading the pixels has to step by it to skip them.
  s.pitch = 12;
  s.pixels = Bytes({1, 0, 0, 0xFF, 2, 0, 0, 0xFF, 0, 0, 0, 0, 3, 0, 0, 0xFF, 4, 0, 0, 0xFF, 0, 0, 0, 0});
  ASSERT_EQ(LoadPictureBytes(LoadDdsImage, testsupport::DdsFile(s), &image), 0);
  EXPECT_EQ(image.pitch, 12);
  EXPECT_EQ(PicturePixels(image), (std::vector<uint32_t>{0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}));
  FreeGraphImagePixels(&image);

  s = {};
  s.formatFlags = 4;
  s.fourCC = 35;  // A2R10G10B10
  s.pixels = Bytes({0, 0, 0xF0, 0xFF});
  ASSERT_EQ(LoadPictureBytes(LoadDdsImage, testsupport::DdsFile(s), &image), 0);
  EXPECT_EQ(image.format.redWidth, 10);
  // The word is 0xFFF00000: two alpha bits and ten red bits, all set. Red is cut to its top eight
  // bits, 0xFF, while alpha 3 is only shifted up, giving 0xC0.
  EXPECT_EQ(GetImagePixel(&image, 0, 0), 0xC0FF0000u);
  FreeGraphImagePixels(&image);

  // Masks that share bits describe no channels.
  s = {};
  // This mask covers bits 15 to 23 and so runs into the byte where red lies in the first case.
  s.masks[1] = 0xFF8000;
  s.pixels = Bytes({1, 2, 3, 4});
  EXPECT_EQ(LoadPictureBytes(LoadDdsImage, testsupport::DdsFile(s), &image), -1);
}

}  // namespace
