// Truevision TGA files without an image ID: colour-mapped and true-colour
// pictures of 16, 24 or 32 bits, plain or run-length encoded.  A file with
// the 2.0 footer may say through its extension area whether it has alpha.
#include <cstdlib>
#include <cstring>

#include "engine/graphics/loaders/image_loaders.h"
#include "engine/graphics/loaders/loader_stream.h"

namespace {

// Decodes a TGA picture into one malloc'd block of top-down rows and describes its channels by
// masks. LoadTgaImage first lets ReadFooter settle the alpha state and the end of the data, then
// returns to the header and refuses what it cannot take. Pixels or map indexes come through
// ReadValues, which hands encoded data to DecodeRle; indexes are then replaced by their map
// entries. Orient works on the finished values, and the image is written only after everything has
// succeeded.
constexpr int kHeaderSize = 18;
constexpr int kFooterSize = 26;
constexpr int kExtensionSize = 495;
constexpr int kMaxSide = 4095;
constexpr int kColorMapEntries = 256;
constexpr char kSignature[18] = "TRUEVISION-XFILE.";  // with its terminating zero

enum ImageType : int { kColorMapped = 1, kTrueColor = 2, kColorMappedRle = 9, kTrueColorRle = 10 };

// What the file says about alpha.
enum AlphaState : int { kAlphaNone = 0, kAlphaUnstated = 1, kAlphaPresent = 3 };

// The alpha state from the 2.0 footer and extension area, and where the
// picture data ends (the footer is not data).
bool ReadFooter(const StreamFunctionSet* set, int64_t size, int* alphaState, int64_t* dataEnd) {
  *alphaState = kAlphaUnstated;
  *dataEnd = size;
  // Under 44 bytes a header and a footer cannot both fit, so the alpha state stays unstated and
  // this is no failure.
  if (size < kHeaderSize + kFooterSize) return true;
  uint8_t footer[kFooterSize];
  if (!SeekTo(set, size - kFooterSize) || !ReadExact(set, footer, sizeof footer)) return false;
  if (std::memcmp(footer + 8, kSignature, sizeof kSignature) != 0) return true;
  *dataEnd = size - kFooterSize;
  const uint32_t extension = ReadLe32(footer);
  // The whole area must lie between the header and the footer. In a 1000-byte file the footer
  // starts at 974, so the last offset accepted is 974 - 495 = 479; others leave alpha unstated.
  if (extension == 0 || extension < kHeaderSize || int64_t{extension} + kExtensionSize > size - kFooterSize) {
    return true;
  }
  uint8_t area[kExtensionSize];
  if (!SeekTo(set, extension) || !ReadExact(set, area, sizeof area)) return false;
  *alphaState = area[kExtensionSize - 1] == 3 ? kAlphaPresent : kAlphaNone;
  return true;
}

// Run-length packets of `valueBytes`-byte values into `out` until `count`
// values are made; false when the data ends first.
bool DecodeRle(const uint8_t* data, size_t size, uint8_t* out, size_t count, int valueBytes) {
  size_t pos = 0;
  size_t made = 0;
  const auto vb = static_cast<size_t>(valueBytes);
  while (made < count) {
    if (pos >= size) return false;
    const uint8_t header = data[pos++];
    // The low seven bits hold the count less one: 0x83 repeats the next value 4 times, while 0x03
    // is followed by 4 literal values.
    size_t n = (header & 0x7Fu) + 1;
    // A packet may run past the picture's end. With 8 of 10 values made, a packet of 5 is cut to
    // 2, which keeps the writes inside `out`.
    if (n > count - made) n = count - made;
    if (header & 0x80u) {
      if (size - pos < vb) return false;
      for (size_t i = 0; i < n; ++i) std::memcpy(out + (made + i) * vb, data + pos, vb);
      pos += vb;
    } else {
      // Compares whole values, not bytes: 10 bytes left at 3 bytes a value give 3, so a packet of
      // 4 fails before anything is copied.
      if ((size - pos) / vb < n) return false;
      std::memcpy(out + made * vb, data + pos, n * vb);
      pos += n * vb;
    }
    made += n;
  }
  return true;
}

// `count` values read plainly or run-length encoded up to `dataEnd`.
bool ReadValues(const StreamFunctionSet* set, bool encoded, int64_t dataEnd, uint8_t* out, size_t count,
                int valueBytes) {
  if (!encoded) {
    return StreamBytesLeft(set) >= static_cast<int64_t>(count) * valueBytes &&
           ReadExact(set, out, count * static_cast<size_t>(valueBytes));
  }
  // The stream must already stand at the first packet. The encoded length isn't known beforehand,
  // so everything up to `dataEnd` is loaded; DecodeRle stops at `count` and ignores what follows.
  const int64_t size = dataEnd - StreamTell(set);
  if (size <= 0) return false;
  auto* data = static_cast<uint8_t*>(AllocatePixels(size));
  if (data == nullptr) return false;
  const bool ok = ReadExact(set, data, static_cast<size_t>(size)) &&
                  DecodeRle(data, static_cast<size_t>(size), out, count, valueBytes);
  std::free(data);
  return ok;
}

// Turns the picture top-down and left to right.
void Orient(uint8_t* pixels, int width, int height, int bytes, bool bottomUp, bool rightToLeft) {
  const size_t pitch = static_cast<size_t>(width) * static_cast<size_t>(bytes);
  // Holds one pixel of the largest size, 4 bytes.
  uint8_t swap[4];
  if (rightToLeft) {
    for (int y = 0; y < height; ++y) {
      uint8_t* row = pixels + pitch * static_cast<size_t>(y);
      // The indexes close in from both ends and stop when they meet, so the middle pixel of an odd
      // width stays put.
      for (int a = 0, b = width - 1; a < b; ++a, --b) {
        std::memcpy(swap, row + a * bytes, bytes);
        std::memcpy(row + a * bytes, row + b * bytes, bytes);
        std::memcpy(row + b * bytes, swap, bytes);
      }
    }
  }
  if (bottomUp) {
    for (int a = 0, b = height - 1; a < b; ++a, --b) {
      uint8_t* ra = pixels + pitch * static_cast<size_t>(a);
      uint8_t* rb = pixels + pitch * static_cast<size_t>(b);
      for (size_t i = 0; i < pitch; ++i) {
        const uint8_t t = ra[i];
        ra[i] = rb[i];
        rb[i] = t;
      }
    }
  }
}

}  // namespace

int LoadTgaImage(const StreamFunctionSet* set, GraphImage* image) {
  const int64_t size = StreamSize(set);
  if (size < kHeaderSize) return -1;
  int alphaState = kAlphaUnstated;
  int64_t dataEnd = size;
  if (!ReadFooter(set, size, &alphaState, &dataEnd)) return -1;

  uint8_t h[kHeaderSize];
  // ReadFooter may have left the stream near its end, so the header needs this seek.
  if (!SeekTo(set, 0) || !ReadExact(set, h, sizeof h)) return -1;
  const int idLength = h[0];
  const int colorMapType = h[1];
  const int type = h[2];
  const int mapFirst = ReadLe16(h + 3);
  const int mapLength = ReadLe16(h + 5);
  const int mapEntryBits = h[7];
  const int width = ReadLe16(h + 12);
  const int height = ReadLe16(h + 14);
  const int pixelBits = h[16];
  const int descriptor = h[17];
  if (idLength != 0) return -1;
  if (type != kColorMapped && type != kTrueColor && type != kColorMappedRle && type != kTrueColorRle) {
    return -1;
  }
  if (ReadLe16(h + 8) != 0 || ReadLe16(h + 10) != 0) return -1;
  // 4095 x 4095 is 16769025 pixels, below the shared pixel limit, so the side check is the one
  // that decides here.
  if (width > kMaxSide || height > kMaxSide || !IsPictureSizeAllowed(width, height)) return -1;
  const bool mapped = type == kColorMapped || type == kColorMappedRle;
  if (colorMapType > 1 || (mapped && colorMapType != 1)) return -1;
  // Colour-mapped pixels are one index byte each.
  if (mapped && pixelBits != 8) return -1;
  // For mapped pictures the output takes the depth of the map entries, not that of the 8-bit
  // indexes.
  const int depth = mapped ? mapEntryBits : pixelBits;
  if (depth != 16 && depth != 24 && depth != 32) return -1;
  // 24-bit values have no bits left for the alpha the extension area claims.
  if (alphaState == kAlphaPresent && depth == 24) return -1;
  // Keeps the map read inside `table`: first entry 250 with 7 entries makes 257 and is refused.
  if (mapped && mapFirst + mapLength > kColorMapEntries) return -1;

  const int bytes = depth / 8;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // From here on each failure must free this block; on success it passes to `image`.
  auto* pixels = static_cast<uint8_t*>(AllocatePixels(static_cast<int64_t>(count) * bytes));
  if (pixels == nullptr) return -1;

  bool ok;
  const bool encoded = type == kColorMappedRle || type == kTrueColorRle;
  if (mapped) {
    // With 256 slots of up to 4 bytes, an index byte cannot reach outside the table, and entries
    // the file doesn't supply read as zero.
    uint8_t table[kColorMapEntries * 4] = {};
    auto* indexes = static_cast<uint8_t*>(AllocatePixels(static_cast<int64_t>(count)));
    // The map directly follows the header just read, so no seek is needed. Entries land at their
    // own index: first entry 16 at 3 bytes starts at offset 48.
    ok = indexes != nullptr && ReadExact(set, table + mapFirst * bytes, static_cast<size_t>(mapLength) * bytes) &&
         ReadValues(set, encoded, dataEnd, indexes, count, 1);
    for (size_t i = 0; ok && i < count; ++i) {
      std::memcpy(pixels + i * bytes, table + indexes[i] * bytes, static_cast<size_t>(bytes));
    }
    std::free(indexes);
  } else {
    // A colour map in front of true-colour pixels is passed over.
    const int mapBytes = colorMapType == 1 ? mapLength * ((mapEntryBits + 7) / 8) : 0;
    // Entry bits round up to whole bytes, so 15-bit entries take 2. A map of 256 entries of 24
    // bits is 768 bytes, putting the pixels at 786.
    ok = SeekTo(set, kHeaderSize + mapBytes) && ReadValues(set, encoded, dataEnd, pixels, count, bytes);
  }
  if (!ok) {
    std::free(pixels);
    return -1;
  }
  // A clear 0x20 bit means the bottom row is stored first; a set 0x10 bit means rows run from
  // right to left.
  Orient(pixels, width, height, bytes, (descriptor & 0x20) == 0, (descriptor & 0x10) != 0);

  *image = GraphImage{};
  // Unstated alpha is treated differently by depth: 16-bit pictures get an alpha mask only when
  // the file declares alpha, 32-bit ones unless it denies it.
  if (depth == 16) {
    BuildPixelFormatFromMasks(&image->format, 16, 0x7C00, 0x3E0, 0x1F, alphaState == kAlphaPresent ? 0x8000 : 0);
  } else if (depth == 24) {
    BuildPixelFormatFromMasks(&image->format, 24, 0xFF0000, 0xFF00, 0xFF, 0);
  } else {
    BuildPixelFormatFromMasks(&image->format, 32, 0xFF0000, 0xFF00, 0xFF, alphaState == kAlphaNone ? 0 : 0xFF000000);
  }
  image->width = width;
  image->height = height;
  image->pitch = width * bytes;
  image->pixels = pixels;
  return 0;
}
