// Pictures as bitmaps: the two conversions, bitmaps made in a wanted format
// or mirrored, and the window shape cut from a picture file.
#include "engine/graphics/gdi_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/system/main_window_state.h"
#include "engine/base/stream.h"
#include "engine/system/window_shape.h"
#include "platform/bitmap.h"
#include "platform/testing/fault_testing.h"
#include "platform/region.h"
#include "recording_back_end.h"
#include "support/engine_fixture.h"
#include "support/picture_files.h"

namespace {

namespace gdi = platform::gdi;

// The image only points into the vector. The vector must outlive it and must not be resized while
// the image is in use, and the pitch has to match how the bytes were laid out.
GraphImage Picture(const PixelFormat& f, int width, int height, int pitch, std::vector<uint8_t>& bytes) {
  GraphImage image{};
  image.format = f;
  image.width = width;
  image.height = height;
  image.pitch = pitch;
  image.pixels = bytes.data();
  return image;
}

PixelFormat Format24() {
  PixelFormat f;
  SetPixelFormat24(&f);
  return f;
}

// The result tells who owns the pixels: 1 means a new block that the caller frees with std::free,
// 0 means that the pointer leads into the image's own pixels and must not be freed.
TEST(ConvertImageToBitmap, PlainRowsAreSharedAndOthersBecomeWholeWord24BitRows) {
  std::vector<uint8_t> grey = {10, 20, 30, 40, 50};
  PixelFormat greyFormat;
  SetPixelFormat8(&greyFormat);
  GraphImage image = Picture(greyFormat, 5, 1, 5, grey);
  gdi::BitmapInfo info;
  void* pixels = nullptr;
  ASSERT_EQ(ConvertImageToBitmap(&image, &info, &pixels, 0), 1);
  EXPECT_EQ(info.height, -1);
  const auto* p = static_cast<const uint8_t*>(pixels);
  // Each grey value is repeated for the three colour bytes. Five pixels take 15 bytes, and the row
  // is filled up to 16, the next multiple of four.
  EXPECT_EQ(std::vector<uint8_t>(p, p + 16),
            (std::vector<uint8_t>{10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40, 50, 50, 50, 0}));
  std::free(pixels);

  // Four pixels of three bytes make 12, already a multiple of four, so the row can be shared as it
  // is. The last argument, when 1, forces a copy all the same.
  std::vector<uint8_t> padded(12, 7);
  image = Picture(Format24(), 4, 1, 12, padded);
  EXPECT_EQ(ConvertImageToBitmap(&image, &info, &pixels, 0), 0);
  EXPECT_EQ(pixels, padded.data());
  ASSERT_EQ(ConvertImageToBitmap(&image, &info, &pixels, 1), 1);
  EXPECT_NE(pixels, padded.data());
  std::free(pixels);

  // Rows of 9 bytes do not end on a multiple of four, so they are copied into rows of 12. That is
  // why the second row is looked for at byte 12 and not at 9.
  std::vector<uint8_t> tight = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  image = Picture(Format24(), 3, 2, 9, tight);
  ASSERT_EQ(ConvertImageToBitmap(&image, &info, &pixels, 0), 1);
  p = static_cast<const uint8_t*>(pixels);
  EXPECT_EQ(std::vector<uint8_t>(p + 12, p + 21), std::vector<uint8_t>(tight.begin() + 9, tight.end()));
  std::free(pixels);
}

TEST(ConvertBitmapToImage, TopDownPackedLayoutsAreUsedAndOthersDrawnAs24Bit) {
  gdi::BitmapInfo fields;
  fields.width = 2;
  fields.height = -1;
  fields.bitCount = 16;
  fields.compression = gdi::BitmapCompression::BitFields;
  fields.redMask = 0xF800;
  fields.greenMask = 0x07E0;
  fields.blueMask = 0x001F;
  std::vector<uint8_t> bits = {0x00, 0xF8, 0x1F, 0x00};
  GraphImage image{};
  // The 16-bit layout is used in place, so the result is 0 and the image borrows the bits. The
  // mask 0x07E0 has six bits set, hence the green width of 6, and two pixels of two bytes give the
  // pitch of 4.
  EXPECT_EQ(ConvertBitmapToImage(&fields, bits.data(), &image, 0), 0);
  EXPECT_EQ(image.pixels, bits.data());
  EXPECT_EQ(image.format.greenWidth, 6);
  EXPECT_EQ(image.pitch, 4);
  // The bytes 00 F8 are the word 0xF800, with all five red bits set. Moved to the top of an 8-bit
  // channel they read 0xF8, with the low three bits left at zero.
  EXPECT_EQ(GetImagePixel(&image, 0, 0), 0xF80000u);

  gdi::BitmapInfo paletted;
  paletted.width = 1;
  paletted.height = 2;  // bottom-up
  paletted.bitCount = 8;
  paletted.colorCount = 2;
  paletted.colors[0] = 0x112233;
  paletted.colors[1] = 0x445566;
  // Each 8-bit row takes four bytes. The first row stored is the lower one and holds index 1, so
  // the image reads 0x112233 above 0x445566.
  std::vector<uint8_t> indexes = {1, 0, 0, 0, 0, 0, 0, 0};
  // A result of 1 means that the image has pixels of its own, which FreeGraphImagePixels releases
  // below.
  ASSERT_EQ(ConvertBitmapToImage(&paletted, indexes.data(), &image, 0), 1);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.format.bitsPerPixel, 24);
  EXPECT_EQ(testsupport::PicturePixels(image), (std::vector<uint32_t>{0x112233, 0x445566}));
  FreeGraphImagePixels(&image);

  gdi::BitmapInfo plain32;
  plain32.width = 1;
  plain32.height = -1;
  plain32.bitCount = 32;
  // A 32-bit bitmap with no masks given is refused outright and not drawn as 24 bit.
  EXPECT_EQ(ConvertBitmapToImage(&plain32, bits.data(), &image, 0), -1);
}

class DIBGraphTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InitStreamFunctionSets();
    testsupport::BmpLayout s;
    s.width = 3;
    s.height = -1;
    // The length is given because the data contains zero bytes, which would otherwise end the
    // string. Three pixels stored blue, green, red take 9 bytes, and three more fill the row to
    // 12.
    s.pixels = std::string("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\x00\x00\x00", 12);  // red, green, blue
    file = testsupport::BmpFile(s);
  }
  // Without a file name the picture is read from the memory block. The caller owns the bitmap
  // returned and has to delete it.
  gdi::Bitmap* Make(int mirror, PixelFormat* wanted) {
    return CreateDIBGraph(nullptr, file.data(), static_cast<int>(file.size()), 1, mirror, wanted);
  }
  // Puts the pixel's bytes together with the lowest first, so 24-bit pixels read as 0xRRGGBB and
  // 16-bit ones as their stored word. It reaches the first row only.
  static uint32_t Pixel(const gdi::Bitmap* b, int x) {
    uint32_t v = 0;
    for (int i = 0; i < b->bitCount() / 8; ++i) v |= uint32_t{b->bits()[x * b->bitCount() / 8 + i]} << (8 * i);
    return v;
  }
  std::string file;
};

TEST_F(DIBGraphTest, BitmapsAreTopDownInTheWantedFormatOr24Bit) {
  std::unique_ptr<gdi::Bitmap> plain(Make(0, nullptr));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->info().height, -1);
  EXPECT_EQ(plain->bitCount(), 24);
  EXPECT_EQ((std::vector<uint32_t>{Pixel(plain.get(), 0), Pixel(plain.get(), 2)}),
            (std::vector<uint32_t>{0xFF0000, 0x0000FF}));

  PixelFormat f565;
  BuildPixelFormatFromMasks(&f565, 16, 0xF800, 0x07E0, 0x001F, 0);
  std::unique_ptr<gdi::Bitmap> sixteen(Make(0, &f565));
  ASSERT_NE(sixteen, nullptr);
  EXPECT_EQ(sixteen->info().compression, gdi::BitmapCompression::BitFields);
  EXPECT_EQ((std::vector<uint32_t>{Pixel(sixteen.get(), 0), Pixel(sixteen.get(), 1)}),
            (std::vector<uint32_t>{0xF800, 0x07E0}));

  PixelFormat f32;
  BuildPixelFormatFromMasks(&f32, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  // A 32-bit request does not fail but is answered with 24 bits, and the caller's format is
  // overwritten. Code that goes on to read the pixels must use the format as it stands after the
  // call.
  std::unique_ptr<gdi::Bitmap> asked32(Make(0, &f32));
  EXPECT_EQ(asked32->bitCount(), 24);
  EXPECT_EQ(f32.bitsPerPixel, 24);  // the wanted format tells what was made

  std::unique_ptr<gdi::Bitmap> mirrored(Make(1, nullptr));
  EXPECT_EQ((std::vector<uint32_t>{Pixel(mirrored.get(), 0), Pixel(mirrored.get(), 2)}),
            (std::vector<uint32_t>{0x0000FF, 0xFF0000}));

  platform::gdi::BitmapInfo info;
  void* pixels = nullptr;
  GraphImage image{};
  // The fourth byte fills the one-pixel row up to four bytes, so the conversion shares these
  // pixels and returns 0. The bitmap is then made from the caller's own memory, which must come
  // through unchanged.
  std::vector<uint8_t> bytes = {1, 2, 3, 0};
  image = Picture(Format24(), 1, 1, 4, bytes);
  ASSERT_EQ(ConvertImageToBitmap(&image, &info, &pixels, 0), 0);
  std::unique_ptr<gdi::Bitmap> fromInfo(CreateDIBGraphFromBitmapInfo(&info, pixels, 0, nullptr));
  EXPECT_EQ(Pixel(fromInfo.get(), 0), 0x030201u);
  EXPECT_EQ(bytes[0], 1);  // the caller's pixels stay
}

using DIBGraphFailureTest = GraphicsTest;  // a started engine, for its log

TEST_F(DIBGraphFailureTest, FailuresGiveNullAndAreLogged) {
  EnableLog();
  EXPECT_EQ(CreateDIBGraphFromFile("missing.bmp", 0, nullptr), nullptr);
  testsupport::WriteFileBytes("pic.bmp", testsupport::BmpFile(testsupport::BmpLayout{}) + std::string(4, '\0'));
  // The fault fails a single creation of the bitmap section. The same file loads further down,
  // which shows that the failure came from the fault and not from the picture.
  platform::fault::inject("gdi.createDIBSection", platform::fault::Mode::Once);
  EXPECT_EQ(CreateDIBGraphFromFile("pic.bmp", 0, nullptr), nullptr);
  platform::fault::clearAll();
  EXPECT_NE(LogText().find("ＤＩＢの作成に失敗しました3"), std::string::npos);
  std::unique_ptr<gdi::Bitmap> later(CreateDIBGraphFromFile("pic.bmp", 0, nullptr));
  EXPECT_NE(later, nullptr);
}

TEST_F(DIBGraphTest, TheWindowShapeCoversThePicturesSetPixels) {
  testsupport::BmpLayout s;
  s.width = 4;
  s.height = 2;  // bottom-up: the lower row first
  // Four pixels of three bytes fill 12 bytes, so no padding is needed. The first string is row 1,
  // with its two middle pixels set, and the second is row 0, with only its first pixel set.
  s.pixels = std::string("\x00\x00\x00\x01\x01\x01\x01\x01\x01\x00\x00\x00", 12) +
             std::string("\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
  testsupport::WriteFileBytes("shape.bmp", testsupport::BmpFile(s));
  ASSERT_EQ(SetWindowShapeFromFile("shape.bmp"), 0);
  const platform::Region* region = MainWindow().settings.shapeRegion;
  ASSERT_NE(region, nullptr);
  // A colour as dark as 0x010101 already counts as set. Only pixels that are wholly zero fall
  // outside the region.
  EXPECT_TRUE(region->contains(0, 0));
  EXPECT_FALSE(region->contains(1, 0));
  EXPECT_TRUE(region->contains(1, 1));
  EXPECT_TRUE(region->contains(2, 1));
  EXPECT_FALSE(region->contains(3, 1));
  EXPECT_EQ(SetWindowShapeFromFile("missing.bmp"), -1);
  SetWindowShapeFromFile(nullptr);
}

}  // namespace
