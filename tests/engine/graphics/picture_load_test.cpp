// The loading core: the alpha picture's name, pictures from files and memory
// blocks, the mirror flag, the bitmap output form and files no loader reads.
#include "engine/graphics/picture_load.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/stream.h"
#include "platform/bitmap.h"
#include "support/engine_fixture.h"
#include "support/picture_files.h"

namespace {

using testsupport::PicturePixels;

// Checks how a picture and its companion alpha picture are found, loaded and handed back. The
// companion's name is derived from the picture's path; the fixture then writes small bitmaps under
// such names, or passes memory blocks, and compares pixels. The combined load returns 0 when both
// pictures arrive and 1 when only the colour picture does, while a single read gives -1 on
// failure. Loaded pixels belong to the test, which frees them.
TEST(AlphaPicturePath, UnderscoreAGoesBeforeTheFileNamesExtension) {
  // The last dot counts, and only within the file name: the dot in data.old belongs to a
  // directory, so _a goes at the very end. In the double-byte case the byte 0x5C equals a
  // backslash; taken as a separator it would leave a name without a dot and misplace the _a. That
  // literal is split because a hex escape would otherwise swallow the following c.
  const struct {
    const char* path;
    const char* alpha;
  } cases[] = {
      {"..\\pic\\waku.bmp", "..\\pic\\waku_a.bmp"},
      {"data.old\\name", "data.old\\name_a"},
      {"data.old/name", "data.old/name_a"},
      {"x.tar.gz", "x.tar_a.gz"},
      {"noext", "noext_a"},
      // The second byte of a double-byte character is never a separator.
      {"a.b\x95\x5C"
       "c",
       "a_a.b\x95\x5C"
       "c"},
      {"\x95\x5C.bmp", "\x95\x5C_a.bmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeAlphaPicturePath(c.path), c.alpha) << c.path;
}

// Prepares the stream functions after the base fixture is up, so that the loaders can read, and
// supplies the bitmaps the tests write.
class PictureLoadTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InitStreamFunctionSets();
  }
  // A 24-bit bitmap file of the colours, top-down rows of `width`.
  static std::string Bitmap24(int width, const std::vector<uint32_t>& colours) {
    testsupport::BmpLayout s;
    s.width = width;
    // A negative height marks the rows as top-down: four colours at width 2 give -2. The cast
    // comes before the minus because negating the unsigned size would wrap.
    s.height = -static_cast<int>(colours.size()) / width;
    // Bitmap rows are rounded up to four bytes: width 2 takes 6 and is stored as 8, width 1 takes
    // 3 and is stored as 4.
    const int row = (width * 3 + 3) / 4 * 4;
    for (size_t i = 0; i < colours.size(); ++i) {
      s.pixels += std::string{static_cast<char>(colours[i]), static_cast<char>(colours[i] >> 8),
                              static_cast<char>(colours[i] >> 16)};
      // Padding follows the last pixel of a row, so the number of colours must be a multiple of
      // the width or the final row stays short.
      if ((i + 1) % width == 0) s.pixels.append(static_cast<size_t>(row - width * 3), '\0');
    }
    return testsupport::BmpFile(s);
  }
};

TEST_F(PictureLoadTest, APictureIsReadWithItsAlphaPictureMirroredWhenAsked) {
  testsupport::WriteFileBytes("waku.bmp", Bitmap24(2, {0x010101, 0x020202, 0x030303, 0x040404}));
  testsupport::WriteFileBytes("waku_a.bmp", Bitmap24(2, {0x100000, 0x200000, 0x300000, 0x400000}));
  GraphImage image{};
  GraphImage alpha{};
  // No alpha source is passed, so waku_a.bmp is found from the picture's name. The final 1 mirrors
  // both pictures, which keeps the alpha aligned with the colours.
  ASSERT_EQ(LoadImageWithAlpha("waku.bmp", nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 1), 0);
  EXPECT_EQ(PicturePixels(image), (std::vector<uint32_t>{0x020202, 0x010101, 0x040404, 0x030303}));
  EXPECT_EQ(PicturePixels(alpha), (std::vector<uint32_t>{0x200000, 0x100000, 0x400000, 0x300000}));
  FreeGraphImagePixels(&image);
  FreeGraphImagePixels(&alpha);

  testsupport::WriteFileBytes("background.bmp", Bitmap24(1, {0x123456}));
  // There is no background_a.bmp, which is not a failure: the result is 1 and the colour picture
  // is still loaded.
  EXPECT_EQ(LoadImageWithAlpha("background.bmp", nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0), 1);
  EXPECT_EQ(alpha.pixels, nullptr);
  FreeGraphImagePixels(&image);
  // An alpha from-memory flag other than 0 or 1 asks for no alpha picture.
  EXPECT_EQ(LoadImageWithAlpha("waku.bmp", nullptr, 0, 0, nullptr, 0, 2, &image, &alpha, 0), 1);
  FreeGraphImagePixels(&image);
}

TEST_F(PictureLoadTest, MemoryBlocksLoadAndAnUnreadableFileGivesMinusOne) {
  const std::string picture = Bitmap24(1, {0x0000FF});
  const std::string mask = testsupport::PngFile(1, 1, PNG_COLOR_TYPE_GRAY, 8, {std::string(1, '\x80')});
  GraphImage image{};
  GraphImage alpha{};
  // The two blocks are of different kinds, a bitmap and a PNG, so each must be recognised from its
  // own bytes.
  ASSERT_EQ(LoadImageWithAlpha(nullptr, picture.data(), static_cast<int>(picture.size()), 1, mask.data(),
                               static_cast<int>(mask.size()), 1, &image, &alpha, 0),
            0);
  EXPECT_EQ(GetImagePixel(&alpha, 0, 0), 0x80808080u);
  FreeGraphImagePixels(&image);
  FreeGraphImagePixels(&alpha);

  testsupport::WriteFileBytes("notes.txt", "these are not pixels");
  EXPECT_EQ(ReadGraphImage("notes.txt", nullptr, 0, 0, &image, 0), -1);
  EXPECT_EQ(ReadGraphImage("missing.bmp", nullptr, 0, 0, &image, 0), -1);
  // The image was freed above, so a null pointer here shows that neither failed read left pixels
  // behind.
  EXPECT_EQ(image.pixels, nullptr);
}

TEST_F(PictureLoadTest, TheBitmapFormIsTopDown24BitWithWholeWordRows) {
  const std::string grey = testsupport::PngFile(5, 1, PNG_COLOR_TYPE_GRAY, 8, {std::string("\x01\x02\x03\x04\x05", 5)});
  platform::gdi::BitmapInfo* info = nullptr;
  void* pixels = nullptr;
  ASSERT_EQ(LoadImageCore(nullptr, grey.data(), static_cast<int>(grey.size()), 1, kImageOutputBitmap, 1, nullptr, &info,
                          &pixels),
            0);
  EXPECT_EQ(info->width, 5);
  EXPECT_EQ(info->height, -1);
  EXPECT_EQ(info->bitCount, 24);
  const auto* p = static_cast<const uint8_t*>(pixels);
  // Five 24-bit pixels take 15 bytes, and one zero byte fills the row to 16. Each grey value is
  // repeated for blue, green and red.
  EXPECT_EQ(std::vector<uint8_t>(p, p + 16),
            (std::vector<uint8_t>{5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0}));  // mirrored
  // The two results need different releases: the header goes to delete and the pixels to free.
  delete info;
  std::free(pixels);
}

}  // namespace
