// The PNG loader alone over any bytes, whole and a band of rows at a time.
#include <climits>
#include <memory>
#include <new>

#include "engine/graphics/loaders/image_loaders.h"
#include "engine/graphics/loaders/png_rows.h"
#include "support/fuzz_support.h"

namespace {

// Reads the picture in bands of a few rows into a buffer of one band, as a
// graph load does; every row must fit the band and the band the buffer.
void ReadInBands(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return;
  StreamFunctionSet set = *GetMemStreamFuncs();
  set.stream = CreateMemoryStream(data, static_cast<int>(size));
  FUZZ_CHECK(set.stream != nullptr);
  {
    PngRows png;
    if (png.Open(&set) && !png.interlaced()) {
      FUZZ_CHECK(png.width() > 0 && png.height() > 0 && png.rowBytes() > 0);
      constexpr int kBand = 7;
      std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[png.rowBytes() * kBand]);
      for (int top = 0; rows != nullptr && top < png.height(); top += kBand) {
        const int count = png.height() - top < kBand ? png.height() - top : kBand;
        if (!png.ReadRows(rows.get(), png.rowBytes(), count)) break;
      }
      png.Finish();
    }
  }
  set.close(set.stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RunLoader(LoadPngImage, data, size);
  ReadInBands(data, size);
  return 0;
}
