// Uncompressed DirectDraw surface files: the first surface, described by the
// header's channel masks or by a format code looked up in `DdsFormatTable`.
#include <cstdlib>
#include <cstring>

#include "engine/graphics/loaders/image_loaders.h"
#include "engine/graphics/loaders/loader_stream.h"

namespace {

constexpr int kHeaderSize = 124;
constexpr uint32_t kHeaderPitchFlag = 0x8;
constexpr uint32_t kFormatRgbFlag = 0x40;
constexpr uint32_t kFormatCodeFlag = 0x4;

struct DdsFormatRow {
  int32_t code;
  uint8_t bits;
  uint32_t red, green, blue, alpha;
};

// The uncompressed layouts a format code may name, each with its bit count
// and channel masks.
const DdsFormatRow DdsFormatTable[] = {
    {20, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0},                 // R8G8B8
    {21, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000},        // A8R8G8B8
    {22, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0},                 // X8R8G8B8
    {23, 16, 0xF800, 0x07E0, 0x001F, 0},                       // R5G6B5
    {24, 16, 0x7C00, 0x03E0, 0x001F, 0},                       // X1R5G5B5
    {25, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},                  // A1R5G5B5
    {26, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},                  // A4R4G4B4
    {27, 8, 0xE0, 0x1C, 0x03, 0},                              // R3G3B2
    {29, 16, 0x00E0, 0x001C, 0x0003, 0xFF00},                  // A8R3G3B2
    {30, 16, 0x0F00, 0x00F0, 0x000F, 0},                       // X4R4G4B4
    {31, 32, 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000},  // A2B10G10R10
    {32, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},  // A8B8G8R8
    {33, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},           // X8B8G8R8
    {35, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},  // A2R10G10B10
    {-1, 0, 0, 0, 0, 0},
};

bool IsContiguous(uint32_t mask) {
  if (mask == 0) return true;
  const uint32_t low = mask & (~mask + 1);    // lowest set bit
  const uint64_t run = uint64_t{mask} + low;  // one past the run when it is whole
  return (run & (run - 1)) == 0;
}

// Masks that describe real channels: colour masks set, each one run of
// bits inside the pixel, no two sharing a bit.
bool AreUsableMasks(int bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  if (red == 0 || green == 0 || blue == 0) return false;
  const uint32_t all = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  const uint32_t masks[4] = {red, green, blue, alpha};
  uint32_t seen = 0;
  for (uint32_t m : masks) {
    if (!IsContiguous(m) || (m & ~all) != 0 || (m & seen) != 0) return false;
    seen |= m;
  }
  return true;
}

}  // namespace

int LoadDdsImage(const StreamFunctionSet* set, GraphImage* image) {
  uint8_t magic[4];
  if (!ReadExact(set, magic, sizeof magic) || std::memcmp(magic, "DDS", 3) != 0) return -1;
  uint8_t h[kHeaderSize];
  if (!ReadExact(set, h, sizeof h)) return -1;
  const uint32_t flags = ReadLe32(h + 4);
  const int64_t height = ReadLe32(h + 8);
  const int64_t width = ReadLe32(h + 12);
  const int64_t headerPitch = ReadLe32(h + 16);
  const uint8_t* format = h + 72;
  const uint32_t formatFlags = ReadLe32(format + 4);
  if (!IsPictureSizeAllowed(width, height)) return -1;

  int bits;
  uint32_t red, green, blue, alpha;
  if (formatFlags & kFormatRgbFlag) {
    bits = static_cast<int>(ReadLe32(format + 12));
    red = ReadLe32(format + 16);
    green = ReadLe32(format + 20);
    blue = ReadLe32(format + 24);
    alpha = ReadLe32(format + 28);
  } else if (formatFlags == kFormatCodeFlag) {
    const int32_t code = ReadLeInt32(format + 8);
    const DdsFormatRow* row = DdsFormatTable;
    while (row->code != -1 && row->code != code) ++row;
    if (row->code == -1) return -1;
    bits = row->bits;
    red = row->red;
    green = row->green;
    blue = row->blue;
    alpha = row->alpha;
  } else {
    return -1;
  }
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return -1;
  if (!AreUsableMasks(bits, red, green, blue, alpha)) return -1;

  const int64_t minimumPitch = width * (bits / 8);
  const int64_t pitch = (flags & kHeaderPitchFlag) ? headerPitch : minimumPitch;
  if (pitch < minimumPitch || StreamBytesLeft(set) < pitch * height) return -1;
  void* pixels = AllocatePixels(pitch * height);
  if (pixels == nullptr) return -1;
  if (!ReadExact(set, pixels, static_cast<size_t>(pitch * height))) {
    std::free(pixels);
    return -1;
  }
  *image = GraphImage{};
  BuildPixelFormatFromMasks(&image->format, bits, red, green, blue, alpha);
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->pitch = static_cast<int>(pitch);
  image->pixels = pixels;
  return 0;
}
