// The engine's raw picture format: a 16-byte header ("BGRA", the channel
// layout 0x08080808 or 0x10101010, width, height) and blue, green, red,
// alpha pixels of 8 or 16 bits a channel.
#include <cstdlib>
#include <cstring>

#include "engine/graphics/loaders/image_loaders.h"
#include "engine/graphics/loaders/loader_stream.h"

namespace {

// Reads the raw picture format from a stream into a 32-bit GraphImage. LoadBgraImage checks the
// header, size and remaining bytes before it allocates; 8-bit rows are read straight into the
// pixels, and 16-bit rows go through ReadRows16. The caller's image is written only after all
// pixels have arrived, so a failure leaves it as it was.
constexpr uint32_t kLayout8 = 0x08080808;
constexpr uint32_t kLayout16 = 0x10101010;

// Rows of 16-bit channels keep the high byte of each channel.
bool ReadRows16(const StreamFunctionSet* set, uint8_t* pixels, int width, int height) {
  // Four channels of two bytes make 8 bytes a pixel; one row is buffered at a time, not the whole
  // source.
  const size_t rowBytes = static_cast<size_t>(width) * 8;
  auto* row = static_cast<uint8_t*>(std::malloc(rowBytes));
  if (row == nullptr) return false;
  bool ok = true;
  for (int y = 0; y < height && ok; ++y) {
    ok = ReadExact(set, row, rowBytes);
    uint8_t* out = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (int x = 0; ok && x < width; ++x) {
      // Channels are stored low byte first, so the bytes 34 12 hold 0x1234 and 0x12 is kept.
      for (int c = 0; c < 4; ++c) out[4 * x + c] = row[8 * x + 2 * c + 1];
    }
  }
  std::free(row);
  return ok;
}

}  // namespace

int LoadBgraImage(const StreamFunctionSet* set, GraphImage* image) {
  uint8_t header[16];
  if (!ReadExact(set, header, sizeof header) || std::memcmp(header, "BGRA", 4) != 0) return -1;
  const uint32_t layout = ReadLe32(header + 4);
  // Widened to 64 bits so that the products below do not overflow an int.
  const int64_t width = ReadLeInt32(header + 8);
  const int64_t height = ReadLeInt32(header + 12);
  if (layout != kLayout8 && layout != kLayout16) return -1;
  if (!IsPictureSizeAllowed(width, height)) return -1;
  const int64_t channelBytes = layout == kLayout8 ? 1 : 2;
  // A short file is refused before memory is taken: 100 x 50 needs 20000 bytes with 8-bit channels
  // and 40000 with 16-bit ones.
  if (StreamBytesLeft(set) < width * height * 4 * channelBytes) return -1;

  auto* pixels = static_cast<uint8_t*>(AllocatePixels(width * height * 4));
  if (pixels == nullptr) return -1;
  const bool ok = layout == kLayout8 ? ReadExact(set, pixels, static_cast<size_t>(width * height * 4))
                                     : ReadRows16(set, pixels, static_cast<int>(width), static_cast<int>(height));
  if (!ok) {
    std::free(pixels);
    return -1;
  }
  *image = GraphImage{};
  // Blue is the lowest byte of each pixel, which matches the order in the file, so no channels are
  // swapped.
  BuildPixelFormatFromMasks(&image->format, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->pitch = static_cast<int>(width * 4);
  // Ownership of the block passes to the image, to be released by FreeGraphImagePixels.
  image->pixels = pixels;
  return 0;
}
