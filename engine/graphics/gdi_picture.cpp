// Pictures as device-independent bitmaps, drawn and converted through the
// layer's bitmaps and memory device contexts.
#include "engine/graphics/gdi_picture.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/loaders/loader_stream.h"
#include "engine/graphics/picture_load.h"
#include "engine/graphics/pixel_convert.h"
#include "engine/base/app_log.h"
#include "engine/system/fatal_error.h"
#include "platform/bitmap.h"

namespace {

namespace gdi = platform::gdi;

// Width, shift and mask of one bit-field channel.
void SetChannel(uint32_t mask, uint8_t* width, uint8_t* shift, uint32_t* out) {
  // The mask goes in the red slot whichever channel it belongs to, so width and shift are read
  // back from the red fields. A mask of 0x07E0, for example, is six bits starting at bit 5.
  PixelFormat f;
  BuildPixelFormatFromMasks(&f, 32, mask, 0, 0, 0);
  *width = f.redWidth;
  *shift = f.redShift;
  *out = mask;
}

// Makes the section for a wanted format and draws the pixels into it.
// `sixteenBitFallback`: a 16-bit request may be served in 24 bits.
gdi::Bitmap* MakeSection(const gdi::BitmapInfo& loaded, const void* pixels, int mirror, PixelFormat* wanted,
                         bool sixteenBitFallback, const char* failText) {
  // INT_MIN has no positive counterpart in an int, so the negation below would overflow.
  if (loaded.height == INT_MIN) return nullptr;
  const int rows = loaded.height < 0 ? -loaded.height : loaded.height;
  if (ExceedsPixelLimit(loaded.width, rows)) return nullptr;
  gdi::DeviceContext* dc = gdi::createMemoryDC();
  if (dc == nullptr) {
    WriteAppLog("メモリの確保に失敗しました in CreateDIBGraph \n");
    return nullptr;
  }
  gdi::BitmapInfo header;
  header.width = loaded.width;
  // A negative height makes the section top-down: the first row in memory is the top row.
  header.height = -rows;
  const int wantedBits = wanted != nullptr ? wanted->bitsPerPixel : 0;
  // Picks the section's format. No wanted format gives 24 bits, and so does a 16-bit request while
  // the fallback is allowed and either the manager's flag is 1 or dithering is on. A 32-bit
  // request for a 32-bit picture keeps 32 bits with the wanted masks; for a 24-bit picture it
  // drops to 24.
  if (wanted == nullptr || (wantedBits == 16 && sixteenBitFallback &&
                            (GraphicsManager().dib24ForSixteenBitRequest == 1 || GetDitherMode() != 0))) {
    header.bitCount = 24;
    // The caller's format is rewritten to describe the section really made, so the caller must
    // read it again afterwards.
    if (wanted != nullptr) SetPixelFormat24(wanted);
  } else if (wantedBits == 16 || (wantedBits > 24 && loaded.bitCount != 24)) {
    header.bitCount = wantedBits;
    header.compression = gdi::BitmapCompression::BitFields;
    header.redMask = wanted->redMask;
    header.greenMask = wanted->greenMask;
    header.blueMask = wanted->blueMask;
  } else {
    // This must come before the bit count is read: a 32-bit request reaching this branch then
    // yields 24 in both the header and the caller's format.
    if (wantedBits == 32) SetPixelFormat24(wanted);
    header.bitCount = wanted->bitsPerPixel;
  }

  gdi::Bitmap* section = gdi::createDIBSection(header);
  if (section == nullptr) {
    WriteAppLog(failText);
    // The context was made first, so this exit has to release it.
    delete dc;
    return nullptr;
  }
  if (section->bits() == nullptr) FatalErrorExit("ＤＩＢの作成に失敗しました2");
  gdi::Bitmap* previous = dc->select(section);
  // With a width of 4 the source starts at column 3 and spans -4, so target column 0 receives
  // column 3 and target column 3 receives column 0.
  if (mirror == 1) {
    // Source columns from the last leftwards: every row reversed.
    gdi::stretchDIBits(dc, 0, 0, loaded.width, rows, loaded.width - 1, 0, -loaded.width, rows, loaded, pixels);
  } else {
    gdi::setDIBitsToDevice(dc, 0, 0, loaded, pixels);
  }
  // The section leaves the context before the context is deleted, because the section is handed to
  // the caller and outlives it.
  dc->select(previous);
  delete dc;
  return section;
}

}  // namespace

// The pixels of any layout drawn into a 24-bit top-down bitmap and copied
// into a block of their own.
void* DrawBitmapAs24(const gdi::BitmapInfo& info, const void* pixels, int64_t rowBytes) {
  const int rows = info.height < 0 ? -info.height : info.height;
  gdi::BitmapInfo target;
  target.width = info.width;
  target.height = -rows;
  target.bitCount = 24;
  gdi::Bitmap* section = gdi::createDIBSection(target);
  gdi::DeviceContext* dc = gdi::createMemoryDC();
  if (section == nullptr || dc == nullptr) {
    // Either pointer may be null here; deleting null does nothing, so one exit serves both
    // failures.
    delete section;
    delete dc;
    WriteAppLog("ＤＩＢの作成に失敗しました3\n");
    return nullptr;
  }
  dc->select(section);
  gdi::setDIBitsToDevice(dc, 0, 0, info, pixels);
  dc->select(nullptr);
  // The copy reads this many bytes from the section, so `rowBytes` must be the section's own
  // 24-bit row size. A product of zero allocates nothing and ends as a failure.
  const int64_t bytes = rowBytes * rows;
  void* block = bytes > 0 ? std::malloc(static_cast<size_t>(bytes)) : nullptr;
  if (block == nullptr) {
    WriteAppLog("２４ビットカラー化したグラフィックを格納するメモリ領域の確保に失敗しました\n");
  } else {
    std::memcpy(block, section->bits(), static_cast<size_t>(rowBytes * rows));
  }
  // The block is a separate copy, so the section can go; the caller releases the block with
  // std::free.
  delete dc;
  delete section;
  return block;
}

// Plain 24-bit pixels are shared or copied row by row; other formats, and any call with `copy` 1,
// go through the pixel converter. On -1 `info` is already filled but `pixels` is untouched.
int ConvertImageToBitmap(const GraphImage* image, gdi::BitmapInfo* info, void** pixels, int copy) {
  *info = gdi::BitmapInfo{};
  info->width = image->width;
  info->height = -image->height;
  info->bitCount = 24;
  // Bitmap rows are padded to four bytes: a width of 5 needs 15 bytes and takes 16.
  const int64_t rowBytes = gdi::bitmapRowBytes(image->width, 24);
  const auto bytes = static_cast<size_t>(rowBytes * image->height);
  const PixelFormat& f = image->format;
  if (f.bitsPerPixel == 24 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF && copy != 1) {
    if (image->pitch == rowBytes) {
      *pixels = image->pixels;
      return copy;
    }
    // Zeroed because the row copies below write three bytes per pixel and leave the padding alone.
    auto* block = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (block == nullptr) return -1;
    const auto* from = static_cast<const uint8_t*>(image->pixels);
    const size_t used = static_cast<size_t>(image->width) * 3;
    for (int y = 0; y < image->height; ++y) {
      std::memcpy(block + static_cast<size_t>(rowBytes) * y, from + static_cast<ptrdiff_t>(image->pitch) * y, used);
    }
    *pixels = block;
    return 1;
  }
  void* block = std::calloc(bytes, 1);
  if (block == nullptr) return -1;
  PixelFormat format24;
  SetPixelFormat24(&format24);
  const Rect whole{0, 0, image->width, image->height};
  ConvertPixelBlock(block, static_cast<int>(rowBytes), &format24, image->pixels, image->pitch, &image->format, nullptr,
                    0, nullptr, 0, 0, &whole, 0, 0, 0, 0, 0);
  *pixels = block;
  return 1;
}

// Layouts that a pixel format can describe keep their bits; the rest are redrawn in 24 bits.
// Failures after the first check leave `image` cleared.
int ConvertBitmapToImage(const gdi::BitmapInfo* info, void* pixels, GraphImage* image, int copy) {
  if (!gdi::isValidBitmapInfo(*info) || pixels == nullptr) return -1;
  *image = GraphImage{};
  image->width = info->width;
  image->height = info->height < 0 ? -info->height : info->height;
  const bool bitFields = info->compression == gdi::BitmapCompression::BitFields;
  const bool plain = info->compression == gdi::BitmapCompression::None;
  // Bottom-up, palette and compressed layouts fail this test and go to DrawBitmapAs24.
  if (info->height < 0 && (info->bitCount == 16 || info->bitCount == 24 || info->bitCount == 32) &&
      (bitFields || plain)) {
    PixelFormat& f = image->format;
    if (bitFields) {
      f.bitsPerPixel = static_cast<uint8_t>(info->bitCount);
      f.bytesPerPixel = static_cast<uint8_t>(info->bitCount / 8);
      SetChannel(info->redMask, &f.redWidth, &f.redShift, &f.redMask);
      SetChannel(info->greenMask, &f.greenWidth, &f.greenShift, &f.greenMask);
      SetChannel(info->blueMask, &f.blueWidth, &f.blueShift, &f.blueMask);
    } else if (info->bitCount == 16) {
      // Uncompressed 16-bit bitmaps carry no masks; their layout is five bits per channel with the
      // top bit unused.
      BuildPixelFormatFromMasks(&f, 16, 0x7C00, 0x3E0, 0x1F, 0);
    } else if (info->bitCount == 24) {
      SetPixelFormat24(&f);
    } else {
      *image = GraphImage{};
      return -1;
    }
    const int64_t pitch = gdi::bitmapRowBytes(info->width, info->bitCount);
    image->pitch = static_cast<int>(pitch);
    if (copy == 1) {
      const auto bytes = static_cast<size_t>(pitch * image->height);
      void* block = std::malloc(bytes);
      if (block == nullptr) {
        *image = GraphImage{};
        return -1;
      }
      std::memcpy(block, pixels, bytes);
      image->pixels = block;
      return 1;
    }
    // The image now points at the caller's block, which must stay alive as long as the image uses
    // it.
    image->pixels = pixels;
    return copy;
  }
  const int64_t rowBytes = gdi::bitmapRowBytes(info->width, 24);
  void* block = DrawBitmapAs24(*info, pixels, rowBytes);
  if (block == nullptr) {
    *image = GraphImage{};
    return -1;
  }
  SetPixelFormat24(&image->format);
  image->pitch = static_cast<int>(rowBytes);
  image->pixels = block;
  return 1;
}

// The loaded layout and pixels are temporaries: the section has its own bits, so both are released
// whether or not it could be made.
gdi::Bitmap* CreateDIBGraph(const char* path, const void* data, int size, int fromMemory, int mirror,
                            PixelFormat* wanted) {
  gdi::BitmapInfo* loaded = nullptr;
  void* pixels = nullptr;
  if (LoadImageCore(path, data, size, fromMemory, kImageOutputBitmap, 0, nullptr, &loaded, &pixels) == -1) {
    return nullptr;
  }
  gdi::Bitmap* section = MakeSection(*loaded, pixels, mirror, wanted, true, "ＤＩＢの作成に失敗しました3\n");
  delete loaded;
  std::free(pixels);
  return section;
}

gdi::Bitmap* CreateDIBGraphFromFile(const char* path, int mirror, PixelFormat* wanted) {
  return CreateDIBGraph(path, nullptr, 0, 0, mirror, wanted);
}

// Passing false for the fallback keeps a 16-bit request in 16 bits, whatever the dither mode.
gdi::Bitmap* CreateDIBGraphFromBitmapInfo(const gdi::BitmapInfo* info, const void* pixels, int mirror,
                                          PixelFormat* wanted) {
  return MakeSection(*info, pixels, mirror, wanted, false, "ＤＩＢの作成に失敗しました5\n");
}
