// Run-length bitmaps drawn by the layer's device contexts: any run-length
// data of a small picture, drawn plainly, stretched at its own size and
// mirrored, onto a 24-bit target that is larger than the picture.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "support/fuzz_support.h"

namespace {

namespace gdi = platform::gdi;

// Untouched border on each side of the picture. The offsets drawn below stay within 0 to 16, so a
// picture of width w never leaves its target of width w + 16.
constexpr int kMargin = 8;
constexpr uint8_t kUntouched = 0x5A;

struct Target {
  gdi::Bitmap* bitmap;
  gdi::DeviceContext* dc;

  Target(int width, int height) {
    gdi::BitmapInfo info;
    info.width = width;
    // A negative height makes the rows run top down, so row 0 of at() is the top row.
    info.height = -height;
    info.bitCount = 24;
    bitmap = gdi::createDIBSection(info);
    FUZZ_CHECK(bitmap != nullptr);
    std::memset(bitmap->bits(), kUntouched, static_cast<size_t>(bitmap->rowBytes()) * height);
    dc = new gdi::DeviceContext();
    dc->select(bitmap);
  }
  ~Target() {
    // The context goes first because the bitmap is still selected into it.
    delete dc;
    delete bitmap;
  }
  const uint8_t* at(int x, int y) const { return bitmap->bits() + y * bitmap->rowBytes() + 3 * x; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  gdi::BitmapInfo info;
  const bool four = in.ConsumeBool();
  info.bitCount = four ? 4 : 8;
  info.compression = four ? gdi::BitmapCompression::Rle4 : gdi::BitmapCompression::Rle8;
  info.width = in.ConsumeIntegralInRange(1, 64);
  info.height = in.ConsumeIntegralInRange(1, 64);
  info.colorCount = in.ConsumeIntegralInRange(0, four ? 16 : 256);
  // An odd multiplier keeps the low 24 bits distinct for different indices, so a wrongly decoded
  // index shows as another colour; index 1 gives 0x3779B1.
  for (int i = 0; i < info.colorCount; ++i) info.colors[i] = (static_cast<uint32_t>(i) * 0x9E3779B1u) & 0xFFFFFF;
  const int x = kMargin + in.ConsumeIntegralInRange(-kMargin, kMargin);
  const int y = kMargin + in.ConsumeIntegralInRange(-kMargin, kMargin);
  const std::vector<uint8_t> runs = in.ConsumeRemainingBytes<uint8_t>();
  if (runs.empty()) return 0;
  info.imageSize = static_cast<uint32_t>(runs.size());

  const int width = info.width + 2 * kMargin;
  const int height = info.height + 2 * kMargin;
  Target plain(width, height);
  Target stretched(width, height);
  Target mirrored(width, height);
  FUZZ_CHECK(gdi::setDIBitsToDevice(plain.dc, x, y, info, runs.data()) == info.height);
  FUZZ_CHECK(gdi::stretchDIBits(stretched.dc, x, y, info.width, info.height, 0, 0, info.width, info.height, info,
                                runs.data()) == info.height);
  // The source starts at its last column and has a negative width, so the columns are read right
  // to left.
  FUZZ_CHECK(gdi::stretchDIBits(mirrored.dc, x, y, info.width, info.height, info.width - 1, 0, -info.width, info.height,
                                info, runs.data()) == info.height);
  for (int ty = 0; ty < height; ++ty) {
    for (int tx = 0; tx < width; ++tx) {
      const bool inside = tx >= x && tx < x + info.width && ty >= y && ty < y + info.height;
      const uint8_t* p = plain.at(tx, ty);
      // Only pixels outside the picture have a known value. Inside, the three drawings are merely
      // compared with each other, whatever the data decodes to.
      if (!inside) {
        FUZZ_CHECK(p[0] == kUntouched && p[1] == kUntouched && p[2] == kUntouched);
      }
      FUZZ_CHECK(std::memcmp(p, stretched.at(tx, ty), 3) == 0);
      // Reflects the column within the picture: with x = 8 and width 10, column 8 maps to 17 and
      // 17 to 8. Outside, the same place is compared.
      const int mx = inside ? 2 * x + info.width - 1 - tx : tx;
      FUZZ_CHECK(std::memcmp(p, mirrored.at(mx, ty), 3) == 0);
    }
  }
  return 0;
}
