// Windows bitmap files.  A 24-bit picture is taken as read (rows turned
// top-down); every other bit count, palette, bit-field layout or run-length
// encoding is drawn into a 24-bit bitmap by the layer and copied out.
#include <cstdlib>
#include <cstring>

#include "engine/graphics/gdi_picture.h"
#include "engine/graphics/loaders/image_loaders.h"
#include "engine/graphics/loaders/loader_stream.h"
#include "engine/base/app_log.h"
#include "platform/bitmap.h"

namespace {

namespace gdi = platform::gdi;

constexpr int kFileHeaderSize = 14;
constexpr int kMaxInfoHeaderSize = 124;

// The info header sizes taken: the 40-byte header and the later ones that
// extend it (their masks, when used, sit in the header at offset 40).
bool IsKnownInfoHeaderSize(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

enum : uint32_t { kCompressNone = 0, kCompressRle8 = 1, kCompressRle4 = 2, kCompressBitFields = 3 };

// Reads the header, masks and palette into `info`; the pixel data offset
// into `dataOffset`.  False for anything refused.
bool ReadLayout(const StreamFunctionSet* set, gdi::BitmapInfo* info, uint32_t* dataOffset) {
  uint8_t file[kFileHeaderSize];
  if (!ReadExact(set, file, sizeof file) || file[0] != 'B' || file[1] != 'M') return false;
  *dataOffset = ReadLe32(file + 10);

  uint8_t header[kMaxInfoHeaderSize] = {};
  if (!ReadExact(set, header, 4)) return false;
  const uint32_t headerSize = ReadLe32(header);
  if (!IsKnownInfoHeaderSize(headerSize) || !ReadExact(set, header + 4, headerSize - 4)) return false;

  const int64_t width = ReadLeInt32(header + 4);
  const int64_t height = ReadLeInt32(header + 8);
  const int bitCount = ReadLe16(header + 14);
  const uint32_t compression = ReadLe32(header + 16);
  const uint32_t imageSize = ReadLe32(header + 20);
  const uint32_t colorsUsed = ReadLe32(header + 32);
  if (!IsPictureSizeAllowed(width, height < 0 ? -height : height)) return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
    return false;
  }
  info->width = static_cast<int>(width);
  info->height = static_cast<int>(height);
  info->bitCount = bitCount;
  info->imageSize = imageSize;
  switch (compression) {
    case kCompressNone:
      info->compression = gdi::BitmapCompression::None;
      break;
    case kCompressRle8:
      info->compression = gdi::BitmapCompression::Rle8;
      break;
    case kCompressRle4:
      info->compression = gdi::BitmapCompression::Rle4;
      break;
    case kCompressBitFields: {
      info->compression = gdi::BitmapCompression::BitFields;
      uint8_t masks[12];
      if (headerSize == 40) {
        if (!ReadExact(set, masks, sizeof masks)) return false;
      } else {
        std::memcpy(masks, header + 40, sizeof masks);
      }
      info->redMask = ReadLe32(masks);
      info->greenMask = ReadLe32(masks + 4);
      info->blueMask = ReadLe32(masks + 8);
      break;
    }
    default:
      return false;
  }

  if (bitCount <= 8) {
    const uint32_t most = 1u << bitCount;
    const uint32_t count = colorsUsed == 0 || colorsUsed > most ? most : colorsUsed;
    uint8_t palette[4 * gdi::kMaxPaletteSize];
    if (!ReadExact(set, palette, 4 * count)) return false;
    info->colorCount = static_cast<int>(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = palette + 4 * i;  // blue, green, red, reserved
      info->colors[i] = uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
    }
  }
  return true;
}

// The 24-bit rows of the file, top-down, in a block of their own.
void* TakeRows24(uint8_t* data, const gdi::BitmapInfo& info, int64_t rowBytes) {
  if (info.height < 0) return data;
  const int rows = info.height;
  auto* flipped = static_cast<uint8_t*>(AllocatePixels(rowBytes * rows));
  if (flipped != nullptr) {
    for (int y = 0; y < rows; ++y) {
      std::memcpy(flipped + rowBytes * y, data + rowBytes * (rows - 1 - y), static_cast<size_t>(rowBytes));
    }
  }
  std::free(data);
  return flipped;
}

}  // namespace

int LoadBmpImage(const StreamFunctionSet* set, GraphImage* image) {
  gdi::BitmapInfo info;
  uint32_t dataOffset = 0;
  if (!ReadLayout(set, &info, &dataOffset)) return -1;
  if (!SeekTo(set, dataOffset)) return -1;
  const int64_t left = StreamBytesLeft(set);
  const bool encoded =
      info.compression == gdi::BitmapCompression::Rle8 || info.compression == gdi::BitmapCompression::Rle4;
  if (encoded) {
    // Run-length data: the size the header gives, or the rest of the file.
    if (left <= 0) return -1;
    if (info.imageSize == 0 || info.imageSize > left) info.imageSize = static_cast<uint32_t>(left);
  }
  const int64_t dataBytes = gdi::bitmapDataBytes(info);
  if (dataBytes <= 0 || left < dataBytes) return -1;
  auto* data = static_cast<uint8_t*>(AllocatePixels(dataBytes));
  if (data == nullptr) return -1;
  if (!ReadExact(set, data, static_cast<size_t>(dataBytes))) {
    std::free(data);
    return -1;
  }

  const int64_t rowBytes24 = gdi::bitmapRowBytes(info.width, 24);
  void* pixels;
  if (info.bitCount == 24 && info.compression == gdi::BitmapCompression::None) {
    pixels = TakeRows24(data, info, rowBytes24);
  } else {
    pixels = DrawBitmapAs24(info, data, rowBytes24);
    std::free(data);
  }
  if (pixels == nullptr) return -1;

  *image = GraphImage{};
  SetPixelFormat24(&image->format);
  image->width = info.width;
  image->height = info.height < 0 ? -info.height : info.height;
  image->pitch = static_cast<int>(rowBytes24);
  image->pixels = pixels;
  return 0;
}
