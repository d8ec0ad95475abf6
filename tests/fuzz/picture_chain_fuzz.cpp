// The picture loader chain over a block of memory, in its output forms: a
// picture, the same picture mirrored, a bitmap layout with its pixels, and a
// device-independent bitmap in a wanted format.
#include <climits>
#include <cstdlib>

#include "engine/graphics/gdi_picture.h"
#include "engine/graphics/picture_load.h"
#include "platform/bitmap.h"
#include "support/fuzz_support.h"

namespace {

namespace gdi = platform::gdi;

// The other output forms are tried on pictures up to this size: they walk
// the same paths for small pictures, and a picture at the pixel limit
// costs seconds in each under the sanitizers.
constexpr int64_t kFormsPixels = 1 << 18;
// Mirroring is compared pixel by pixel on pictures up to this size.
constexpr int64_t kComparedPixels = 1 << 16;

void CheckMirror(const GraphImage& image, const GraphImage& mirrored) {
  FUZZ_CHECK(mirrored.width == image.width && mirrored.height == image.height);
  if (int64_t{image.width} * image.height > kComparedPixels) return;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      FUZZ_CHECK(GetImagePixel(&mirrored, x, y) == GetImagePixel(&image, image.width - 1 - x, y));
    }
  }
}

void CheckBitmapForm(const uint8_t* data, int size, const GraphImage& image) {
  gdi::BitmapInfo* info = nullptr;
  void* pixels = nullptr;
  // The same bytes read as a picture a moment ago: only memory can fail.
  if (LoadImageCore(nullptr, data, size, 1, kImageOutputBitmap, 0, nullptr, &info, &pixels) != 0) return;
  FUZZ_CHECK(info != nullptr && pixels != nullptr && gdi::isValidBitmapInfo(*info));
  FUZZ_CHECK(info->width == image.width);
  FUZZ_CHECK((info->height < 0 ? -info->height : info->height) == image.height);
  FUZZ_CHECK(fuzz::BlockBytes(pixels) >= static_cast<size_t>(gdi::bitmapDataBytes(*info)));
  delete info;
  std::free(pixels);
}

void CheckDibForm(const uint8_t* data, int size, const GraphImage& image) {
  PixelFormat wanted;
  BuildPixelFormatFromMasks(&wanted, 16, 0xF800, 0x07E0, 0x001F, 0);
  gdi::Bitmap* bitmap = CreateDIBGraph(nullptr, data, size, 1, 1, &wanted);
  if (bitmap == nullptr) return;
  FUZZ_CHECK(bitmap->width() == image.width && bitmap->height() == image.height);
  FUZZ_CHECK(bitmap->bitCount() == wanted.bitsPerPixel);
  delete bitmap;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartEngine();
  if (size > INT_MAX) return 0;
  const int bytes = static_cast<int>(size);
  GraphImage image{};
  if (ReadGraphImage(nullptr, data, bytes, 1, &image, 0) != 0) return 0;
  fuzz::CheckPicture(image);
  if (int64_t{image.width} * image.height > kFormsPixels) {
    FreeGraphImagePixels(&image);
    return 0;
  }
  GraphImage mirrored{};
  if (ReadGraphImage(nullptr, data, bytes, 1, &mirrored, 1) == 0) {
    fuzz::CheckPicture(mirrored);
    CheckMirror(image, mirrored);
    FreeGraphImagePixels(&mirrored);
  }
  CheckBitmapForm(data, bytes, image);
  CheckDibForm(data, bytes, image);
  FreeGraphImagePixels(&image);
  return 0;
}
