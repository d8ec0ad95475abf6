// Device-independent bitmaps, memory device contexts and the copies between
// bitmaps and pixel memory: the picture side of the layer's drawing.
//
// A bitmap's pixels are described by a `BitmapInfo` (1, 4, 8, 16, 24 or 32
// bits a pixel, a palette, channel masks, or run-length encoded 4- and 8-bit
// indexes).  A device context draws into the pixels of the bitmap selected
// into it, or into memory of another owner described by a `PixelView` (a
// display surface hands out such a context).  Drawing converts colours
// through 0x00RRGGBB: an index reads its palette entry (black past the end
// of the palette), a channel of w bits becomes c x 255 / (2^w - 1), and a
// written channel keeps the top bits of its 8-bit value; an 8-bit target
// takes the index of the nearest entry of its palette (0 without one).
//
// Calls that can fail ask the fault hook first: "gdi.createDC",
// "gdi.createDIBSection", "gdi.setDIBitsToDevice", "gdi.stretchDIBits",
// "gdi.bitBlt".
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::gdi {

enum class BitmapCompression : uint8_t {
  None,
  Rle8,       // 8-bit indexes in runs
  Rle4,       // 4-bit indexes in runs
  BitFields,  // 16 or 32 bits with the three masks below
};

constexpr int kMaxPaletteSize = 256;

// How the pixels of a bitmap lie in memory.
struct BitmapInfo {
  int width = 0;
  int height = 0;    // positive: rows bottom-up; negative: rows top-down
  int bitCount = 0;  // 1, 4, 8, 16, 24 or 32
  BitmapCompression compression = BitmapCompression::None;
  uint32_t imageSize = 0;  // bytes of run-length data (the encoded forms only)
  uint32_t redMask = 0;    // BitFields only
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  int colorCount = 0;                     // palette entries used (bit counts up to 8)
  uint32_t colors[kMaxPaletteSize] = {};  // 0x00RRGGBB
};

// Bytes of one uncompressed row of `width` pixels: whole 32-bit words.
int64_t bitmapRowBytes(int width, int bitCount);

// True when the layout is one the layer draws from: a width above 0, a
// height not 0, a known bit count with a compression that fits it (run
// lengths only bottom-up, with their data size), a palette no larger than
// the bit count allows, and pixel data below 2 GB.
bool isValidBitmapInfo(const BitmapInfo& info);

// Bytes of pixel data the info describes (the run-length data size for the
// encoded forms); -1 when the info is not valid.
int64_t bitmapDataBytes(const BitmapInfo& info);

// Pixels that a device context reads and writes, top row first; `pitch` is
// signed so that bottom-up memory reads top-down.
struct PixelView {
  uint8_t* top = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t pitch = 0;
  int bitCount = 0;      // 8, 16, 24 or 32 (1 and 4 are read only)
  uint32_t redMask = 0;  // 16 and 32 bits
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  const uint32_t* colors = nullptr;  // 8 bits and fewer
  int colorCount = 0;
};

// A device-independent bitmap whose pixels the layer owns (a DIB section).
class Bitmap {
 public:
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  const BitmapInfo& info() const { return info_; }
  int width() const { return info_.width; }
  int height() const { return info_.height < 0 ? -info_.height : info_.height; }
  int bitCount() const { return info_.bitCount; }
  // Bytes from one row in memory to the next.
  int rowBytes() const { return rowBytes_; }
  // The pixel memory, first row in memory first (the bottom row of a
  // bottom-up bitmap).
  uint8_t* bits() const { return bits_; }
  PixelView view() const;

 private:
  friend Bitmap* createDIBSection(const BitmapInfo& info);
  Bitmap() = default;

  BitmapInfo info_;
  int rowBytes_ = 0;
  uint8_t* bits_ = nullptr;
};

// A bitmap of the layout `info` (no run-length encoding) with zeroed
// pixels; null when the layout is not valid or memory runs out.
Bitmap* createDIBSection(const BitmapInfo& info);

// A device context draws into the pixels of its target.
class DeviceContext {
 public:
  // A memory device context with nothing selected: drawing into it fails.
  DeviceContext() = default;
  // A device context over pixels of another owner.
  explicit DeviceContext(const PixelView& target) : fixed_(target), hasFixed_(true) {}

  // Selects a bitmap (a context over foreign pixels ignores it) and answers
  // the previously selected one.
  Bitmap* select(Bitmap* bitmap);
  Bitmap* selected() const { return selected_; }
  // The pixels drawn into; false when there are none.
  bool target(PixelView* out) const;

 private:
  PixelView fixed_;
  bool hasFixed_ = false;
  Bitmap* selected_ = nullptr;
};

// A new memory device context, or null.
DeviceContext* createMemoryDC();

// Draws the whole picture (`info`, `bits`) with its top-left pixel at (x, y),
// clipped to the target.  The number of rows of the picture, or 0 when
// nothing could be drawn (no target, a layout that is not valid).  Pixels
// that a run-length picture skips keep their value.
int setDIBitsToDevice(DeviceContext* dc, int x, int y, const BitmapInfo& info, const void* bits);

// Draws the source rectangle of the picture scaled into the destination
// rectangle, nearest pixel.  A negative width or height walks its rectangle
// the other way from its origin: source columns sx, sx - 1, ... for a source
// width of -n, so (width - 1, -width) mirrors left to right; destination
// columns x, x - 1, ... the same.  The number of destination rows, or 0.
int stretchDIBits(DeviceContext* dc, int x, int y, int width, int height, int sx, int sy, int sourceWidth,
                  int sourceHeight, const BitmapInfo& info, const void* bits);

// Copies a rectangle from one context's pixels into another's at (x, y),
// clipped to both.  False when either has no pixels.
bool bitBlt(DeviceContext* dest, int x, int y, int width, int height, DeviceContext* source, int sx, int sy);

}  // namespace platform::gdi
