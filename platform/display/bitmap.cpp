// Device-independent bitmaps and device contexts: layouts, run-length
// decoding, colour reading and writing, and the three copies.
#include "platform/bitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/pixel/channel_mask.h"
#include "platform/fault.h"

namespace platform::gdi {

namespace {

// Exclusive upper bound, compared with both the byte size and the pixel count of a picture.
constexpr int64_t kMaxDataBytes = int64_t{1} << 31;
// Palette indexes run from 0 to 255 at most, so a 16-bit value outside that range can mark an
// untouched pixel without taking an index away.
constexpr uint16_t kSkipped = 0xFFFF;  // a pixel that run-length data leaves alone

// The layout's masks as they apply to its pixels.
void DefaultMasks(const BitmapInfo& info, uint32_t* red, uint32_t* green, uint32_t* blue) {
  // Only 16- and 32-bit pixels are taken apart with these masks. For the palette layouts and 24
  // bits the last branch merely fills the fields, and reading ignores them.
  if (info.compression == BitmapCompression::BitFields) {
    *red = info.redMask;
    *green = info.greenMask;
    *blue = info.blueMask;
  } else if (info.bitCount == 16) {
    *red = 0x7C00;
    *green = 0x03E0;
    *blue = 0x001F;
  } else {
    *red = 0xFF0000;
    *green = 0x00FF00;
    *blue = 0x0000FF;
  }
}

// Gives rows stored in either order the same addressing: row y, counted from the top of the
// picture, starts at top + pitch * y. The info must have passed isValidBitmapInfo, as negating a
// height of INT32_MIN would overflow. The view borrows the bits and owns nothing.
PixelView ViewOf(const BitmapInfo& info, const void* bits) {
  PixelView v;
  const int64_t row = bitmapRowBytes(info.width, info.bitCount);
  const int rows = info.height < 0 ? -info.height : info.height;
  auto* base = static_cast<uint8_t*>(const_cast<void*>(bits));
  v.width = info.width;
  v.height = rows;
  if (info.height < 0) {
    v.top = base;
    v.pitch = static_cast<ptrdiff_t>(row);
  } else {
    // A positive height means the bottom row is stored first. With 3 rows of 12 bytes, top is base
    // + 24 and the pitch is -12, so y = 2 lands on base.
    v.top = base + static_cast<ptrdiff_t>(row) * (rows - 1);
    v.pitch = -static_cast<ptrdiff_t>(row);
  }
  v.bitCount = info.bitCount;
  DefaultMasks(info, &v.redMask, &v.greenMask, &v.blueMask);
  v.colors = info.colors;
  v.colorCount = info.colorCount;
  return v;
}

// One channel of a packed pixel, turned to and from 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int width = 0;
  uint64_t max = 0;

  explicit Channel(uint32_t m) : mask(m) {
    // An absent channel keeps max at 0, which makes to8 and from8 return 0 and avoids a division
    // by zero.
    if (m == 0) return;
    const ChannelRun run = measureChannelMask(m);
    shift = run.shift;
    width = run.width;
    // Shifted in 64 bits because a mask may be as wide as 32 bits, and a 32-bit shift by 32 is
    // undefined.
    max = (uint64_t{1} << width) - 1;
  }
  uint32_t to8(uint32_t pixel) const {
    if (max == 0) return 0;
    const uint64_t c = (pixel & mask) >> shift;
    // Scales so that the full channel value becomes 255: for 5 bits, 31 gives 255 and 16 gives 16
    // * 255 / 31 = 131. The clamp holds the result to 8 bits, which Split relies on when it packs
    // the three channels side by side.
    return static_cast<uint32_t>((c > max ? max : c) * 255 / max);
  }
  uint32_t from8(uint32_t v) const {
    if (max == 0) return 0;
    // Narrow channels keep the top bits, so 131 in 5 bits is 131 >> 3 = 16, the value that to8
    // turned into 131. Wider ones are scaled instead: in 10 bits, 255 becomes 1023 and 128 becomes
    // 513.
    const uint64_t c = width <= 8 ? v >> (8 - width) : uint64_t{v} * max / 255;
    return static_cast<uint32_t>((c << shift) & mask);
  }
};

// An index past the table, or a missing table, reads as black, so picture data can hold any index.
// The top byte of an entry is dropped to keep the 0x00RRGGBB form.
uint32_t PaletteColor(const PixelView& v, uint32_t index) {
  if (v.colors == nullptr || index >= static_cast<uint32_t>(v.colorCount)) return 0;
  return v.colors[index] & 0xFFFFFF;
}

// Reads the colours of a view as 0x00RRGGBB.
class ViewReader {
 public:
  explicit ViewReader(const PixelView& v) : v_(v), red_(v.redMask), green_(v.greenMask), blue_(v.blueMask) {}

  // Does no bounds check; callers clip x and y to the view first.
  uint32_t color(int x, int y) const {
    const uint8_t* row = v_.top + v_.pitch * y;
    switch (v_.bitCount) {
      case 1:
        // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
        return PaletteColor(v_, (row[x >> 3] >> (7 - (x & 7))) & 1u);
      case 4:
        // The even pixel of a pair sits in the high four bits.
        return PaletteColor(v_, (x & 1) ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4);
      case 8:
        return PaletteColor(v_, row[x]);
      case 16: {
        const uint8_t* p = row + 2 * x;
        // Put together byte by byte, so the row needs no particular alignment.
        return Split(uint32_t{p[0]} | uint32_t{p[1]} << 8);
      }
      case 24: {
        const uint8_t* p = row + 3 * x;
        return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
      }
      case 32: {
        const uint8_t* p = row + 4 * x;
        return Split(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
      }
      default:
        return 0;
    }
  }

 private:
  uint32_t Split(uint32_t p) const { return red_.to8(p) << 16 | green_.to8(p) << 8 | blue_.to8(p); }

  PixelView v_;
  Channel red_, green_, blue_;
};

// Writes 0x00RRGGBB colours into a view.
class ViewWriter {
 public:
  explicit ViewWriter(const PixelView& v) : v_(v), red_(v.redMask), green_(v.greenMask), blue_(v.blueMask) {}

  // Callers test this before making a writer, because put silently ignores the other depths and
  // doesn't check the address.
  static bool CanWrite(const PixelView& v) {
    return v.top != nullptr && (v.bitCount == 8 || v.bitCount == 16 || v.bitCount == 24 || v.bitCount == 32);
  }

  void put(int x, int y, uint32_t rgb) {
    uint8_t* row = v_.top + v_.pitch * y;
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    switch (v_.bitCount) {
      case 8:
        row[x] = Nearest(rgb);
        break;
      case 16: {
        const uint32_t p = red_.from8(r) | green_.from8(g) | blue_.from8(b);
        row[2 * x] = static_cast<uint8_t>(p);
        row[2 * x + 1] = static_cast<uint8_t>(p >> 8);
        break;
      }
      case 24:
        row[3 * x] = static_cast<uint8_t>(b);
        row[3 * x + 1] = static_cast<uint8_t>(g);
        row[3 * x + 2] = static_cast<uint8_t>(r);
        break;
      case 32: {
        const uint32_t p = red_.from8(r) | green_.from8(g) | blue_.from8(b);
        std::memcpy(row + 4 * x, &p, 4);  // the layer runs on little-endian machines
        break;
      }
      default:
        break;
    }
  }

 private:
  // The nearest palette entry, the lowest index on a tie.
  uint8_t Nearest(uint32_t rgb) {
    // Neighbouring pixels often share a colour, so the last answer is kept and a repeat skips the
    // search through the palette.
    if (rgb == lastColor_) return lastIndex_;
    int best = 0;
    // A negative distance means that no entry has been looked at yet. With an empty palette the
    // loop never runs and index 0 is the answer.
    int64_t bestDistance = -1;
    for (int i = 0; i < v_.colorCount && i < kMaxPaletteSize; ++i) {
      const uint32_t e = v_.colors[i];
      const int64_t dr = int64_t((e >> 16) & 0xFF) - ((rgb >> 16) & 0xFF);
      const int64_t dg = int64_t((e >> 8) & 0xFF) - ((rgb >> 8) & 0xFF);
      const int64_t db = int64_t(e & 0xFF) - (rgb & 0xFF);
      const int64_t d = dr * dr + dg * dg + db * db;
      // The strict comparison is what lets the lowest index win a tie.
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    lastColor_ = rgb;
    lastIndex_ = static_cast<uint8_t>(best);
    return lastIndex_;
  }

  PixelView v_;
  Channel red_, green_, blue_;
  // Colours passed to put have a zero top byte, so this start value matches none of them and the
  // first lookup does search.
  uint32_t lastColor_ = 0xFFFFFFFF;
  uint8_t lastIndex_ = 0;
};

// Run-length indexes decoded into one value a pixel (kSkipped where the data
// leaves the pixel alone), top row first.  Every run, delta and literal is
// cut to the picture and to the data.
class RleIndexes {
 public:
  ~RleIndexes() { std::free(values_); }

  // Must succeed before at is called. It returns false only when memory runs out; data that is cut
  // short still gives a picture, with the rest left as kSkipped.
  bool decode(const BitmapInfo& info, const uint8_t* data) {
    width_ = info.width;
    height_ = info.height;  // run-length pictures are bottom-up
    const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    values_ = static_cast<uint16_t*>(std::malloc(count * sizeof(uint16_t)));
    if (values_ == nullptr) return false;
    for (size_t i = 0; i < count; ++i) values_[i] = kSkipped;
    const bool four = info.compression == BitmapCompression::Rle4;
    const size_t size = info.imageSize;
    size_t pos = 0;
    int x = 0;
    int row = 0;  // from the bottom
    // Each step needs a whole two-byte pair. Testing row here also catches a delta that jumps past
    // the last row, so set never sees a row outside the picture.
    while (pos + 2 <= size && row < height_) {
      const int n = data[pos];
      const int v = data[pos + 1];
      pos += 2;
      if (n > 0) {
        // In the 4-bit form the two halves of v alternate: n = 5 with v = 0x12 gives 1, 2, 1, 2,
        // 1. Pixels past the right edge are dropped; a run doesn't wrap, and only an end of line
        // or a delta changes the row.
        for (int i = 0; i < n && x < width_; ++i, ++x) {
          set(x, row, four ? ((i & 1) ? v & 0x0F : v >> 4) : v);
        }
        continue;
      }
      if (v == 0) {  // end of line
        x = 0;
        ++row;
      } else if (v == 1) {  // end of picture
        break;
      } else if (v == 2) {  // delta
        if (pos + 2 > size) break;
        x += data[pos];
        // x may equal the width, which makes the following runs draw nothing, but repeated deltas
        // can't push it further.
        if (x > width_) x = width_;
        row += data[pos + 1];
        pos += 2;
      } else {  // literal indexes, padded to 16 bits
        // Two 4-bit indexes share a byte, rounded up: v = 5 takes 3 bytes.
        const size_t bytes = four ? (static_cast<size_t>(v) + 1) / 2 : static_cast<size_t>(v);
        // The loop condition and the delta's own test keep pos at or below size here, so the
        // subtraction can't wrap.
        const size_t available = size - pos < bytes ? size - pos : bytes;
        const size_t pixels = four ? available * 2 : available;
        // With 2 bytes left of a 4-bit literal of 7 indexes, 4 pixels are still drawn before the
        // decoder stops.
        const int literal = pixels < static_cast<size_t>(v) ? static_cast<int>(pixels) : v;
        for (int i = 0; i < literal && x < width_; ++i, ++x) {
          const uint8_t byte = data[pos + (four ? i / 2 : i)];
          set(x, row, four ? ((i & 1) ? byte & 0x0F : byte >> 4) : byte);
        }
        if (available < bytes) break;
        // Skips the whole literal even when the right edge cut it, so that the next pair is read
        // from the right place. 3 bytes of indexes advance pos by 4.
        pos += bytes + (bytes & 1);
      }
    }
    return true;
  }

  // The palette index at (x, y) counted from the top, or kSkipped.
  uint16_t at(int x, int y) const {
    return values_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  }

 private:
  void set(int x, int row, int value) {
    // Data rows count from the bottom and stored rows from the top: in a picture of 10 rows, data
    // row 0 is stored as y = 9.
    const int y = height_ - 1 - row;
    values_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
        static_cast<uint16_t>(value);
  }

  int width_ = 0;
  int height_ = 0;
  uint16_t* values_ = nullptr;
};

// The colours of a picture given by layout and bits, encoded or not.
class PictureReader {
 public:
  // Keeps a reference to info and the bare pointer to the bits, so both must outlive the reader.
  // The members are initialised in the order of their declaration: encoded_ selects the view, and
  // reader_ is built from it.
  PictureReader(const BitmapInfo& info, const void* bits)
      : info_(info),
        bits_(bits),
        encoded_(info.compression == BitmapCompression::Rle8 || info.compression == BitmapCompression::Rle4),
        view_(encoded_ ? PaletteOnly(info) : ViewOf(info, bits)),
        reader_(view_) {}

  // Call this once and check it before color: run-length pictures have no indexes to look up until
  // it has decoded them.
  bool prepare() { return !encoded_ || rle_.decode(info_, static_cast<const uint8_t*>(bits_)); }
  int width() const { return view_.width; }
  int height() const { return view_.height; }
  // False for a pixel that the picture leaves alone.
  bool color(int x, int y, uint32_t* rgb) const {
    if (!encoded_) {
      *rgb = reader_.color(x, y);
      return true;
    }
    const uint16_t index = rle_.at(x, y);
    if (index == kSkipped) return false;
    *rgb = PaletteColor(view_, index);
    return true;
  }

 private:
  // Encoded rows have no fixed position, so this view carries just the size and the palette. The
  // height needs no sign change, as validation refuses top-down run-length pictures.
  static PixelView PaletteOnly(const BitmapInfo& info) {
    PixelView v;
    v.width = info.width;
    v.height = info.height;
    v.bitCount = info.bitCount;
    v.colors = info.colors;
    v.colorCount = info.colorCount;
    return v;
  }

  const BitmapInfo& info_;
  const void* bits_;
  bool encoded_;
  PixelView view_;
  ViewReader reader_;
  RleIndexes rle_;
};

}  // namespace

int64_t bitmapRowBytes(int width, int bitCount) {
  if (width <= 0 || bitCount <= 0) return 0;
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which makes 3 words or
  // 12 bytes.
  return (int64_t{width} * bitCount + 31) / 32 * 4;
}

bool isValidBitmapInfo(const BitmapInfo& info) {
  // INT32_MIN is refused because its negation, needed to count rows, doesn't fit an int.
  if (info.width <= 0 || info.height == 0 || info.height == INT32_MIN) return false;
  switch (info.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  switch (info.compression) {
    case BitmapCompression::None:
      break;
    case BitmapCompression::Rle8:
    case BitmapCompression::Rle4:
      if (info.bitCount != (info.compression == BitmapCompression::Rle8 ? 8 : 4)) return false;
      // The decoder has no bound on its reads other than imageSize, so a run-length picture must
      // state it.
      if (info.height < 0 || info.imageSize == 0) return false;
      break;
    case BitmapCompression::BitFields:
      if (info.bitCount != 16 && info.bitCount != 32) return false;
      break;
    default:
      return false;
  }
  if (info.colorCount < 0 || info.colorCount > kMaxPaletteSize) return false;
  // A 4-bit layout may bring at most 16 colours.
  if (info.bitCount <= 8 && info.colorCount > (1 << info.bitCount)) return false;
  // The pixel count is tested beside the byte count because below 8 bits it is the larger one:
  // 65536 by 32768 pixels of 4 bits take 2^30 bytes, yet they are 2^31 pixels and are refused.
  const int64_t rows = info.height < 0 ? -int64_t{info.height} : info.height;
  // The decoded form of run-length pictures is bounded like an unencoded one.
  return bitmapRowBytes(info.width, info.bitCount) * rows < kMaxDataBytes && int64_t{info.width} * rows < kMaxDataBytes;
}

// Gives -1 for an invalid layout. The length of run-length data can't be worked out from the
// dimensions, so the stated size is returned.
int64_t bitmapDataBytes(const BitmapInfo& info) {
  if (!isValidBitmapInfo(info)) return -1;
  if (info.compression == BitmapCompression::Rle8 || info.compression == BitmapCompression::Rle4) {
    return info.imageSize;
  }
  const int64_t rows = info.height < 0 ? -int64_t{info.height} : info.height;
  return bitmapRowBytes(info.width, info.bitCount) * rows;
}

Bitmap::~Bitmap() { std::free(bits_); }

PixelView Bitmap::view() const { return ViewOf(info_, bits_); }

Bitmap* createDIBSection(const BitmapInfo& info) {
  if (fault::fails("gdi.createDIBSection")) return nullptr;
  if (!isValidBitmapInfo(info)) return nullptr;
  // Run-length pictures have no fixed place for a pixel, so they can't serve as a drawing surface.
  if (info.compression != BitmapCompression::None && info.compression != BitmapCompression::BitFields) {
    return nullptr;
  }
  const int64_t bytes = bitmapDataBytes(info);
  auto* bitmap = new (std::nothrow) Bitmap();
  if (bitmap == nullptr) return nullptr;
  // calloc makes each pixel start as zero.
  bitmap->bits_ = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
  if (bitmap->bits_ == nullptr) {
    delete bitmap;
    return nullptr;
  }
  bitmap->info_ = info;
  bitmap->rowBytes_ = static_cast<int>(bitmapRowBytes(info.width, info.bitCount));
  return bitmap;
}

// Nothing is copied or freed here. The caller gets the earlier selection back and can select it
// again later.
Bitmap* DeviceContext::select(Bitmap* bitmap) {
  Bitmap* previous = selected_;
  selected_ = bitmap;
  return previous;
}

bool DeviceContext::target(PixelView* out) const {
  // A fixed view takes precedence over a selected bitmap.
  if (hasFixed_) {
    *out = fixed_;
  } else if (selected_ != nullptr) {
    *out = selected_->view();
  } else {
    return false;
  }
  return out->top != nullptr && out->width > 0 && out->height > 0;
}

DeviceContext* createMemoryDC() {
  if (fault::fails("gdi.createDC")) return nullptr;
  return new (std::nothrow) DeviceContext();
}

// Draws the whole picture unscaled with its top left corner at (x, y), clipped to the target. The
// result is the picture's height even when clipping removed rows; 0 means failure.
int setDIBitsToDevice(DeviceContext* dc, int x, int y, const BitmapInfo& info, const void* bits) {
  if (fault::fails("gdi.setDIBitsToDevice")) return 0;
  PixelView target;
  if (dc == nullptr || bits == nullptr || !isValidBitmapInfo(info) || !dc->target(&target) ||
      !ViewWriter::CanWrite(target)) {
    return 0;
  }
  PictureReader source(info, bits);
  if (!source.prepare()) return 0;
  ViewWriter writer(target);
  for (int sy = 0; sy < source.height(); ++sy) {
    // Added in 64 bits so that an extreme position is clipped and doesn't overflow.
    const int64_t dy = int64_t{y} + sy;
    if (dy < 0 || dy >= target.height) continue;
    for (int sx = 0; sx < source.width(); ++sx) {
      const int64_t dx = int64_t{x} + sx;
      if (dx < 0 || dx >= target.width) continue;
      uint32_t rgb;
      // Pixels that the run-length data skipped leave the target as it was.
      if (source.color(sx, sy, &rgb)) writer.put(static_cast<int>(dx), static_cast<int>(dy), rgb);
    }
  }
  return source.height();
}

// Scales by picking one source pixel for each target pixel, without blending. sy counts from the
// top row of the picture, whichever way its rows are stored. The zero sizes refused below would
// otherwise end up as divisors or as an empty source.
int stretchDIBits(DeviceContext* dc, int x, int y, int width, int height, int sx, int sy, int sourceWidth,
                  int sourceHeight, const BitmapInfo& info, const void* bits) {
  if (fault::fails("gdi.stretchDIBits")) return 0;
  PixelView target;
  if (dc == nullptr || bits == nullptr || !isValidBitmapInfo(info) || !dc->target(&target) ||
      !ViewWriter::CanWrite(target) || width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) {
    return 0;
  }
  PictureReader source(info, bits);
  if (!source.prepare()) return 0;
  ViewWriter writer(target);
  const int64_t w = width < 0 ? -int64_t{width} : width;
  const int64_t h = height < 0 ? -int64_t{height} : height;
  const int64_t sw = sourceWidth < 0 ? -int64_t{sourceWidth} : sourceWidth;
  const int64_t sh = sourceHeight < 0 ? -int64_t{sourceHeight} : sourceHeight;
  for (int64_t j = 0; j < h; ++j) {
    // A negative size walks backwards from the starting point, so width -3 at x = 10 fills columns
    // 10, 9 and 8. That mirrors the picture; negative target and source sizes together cancel out.
    const int64_t dy = height < 0 ? y - j : y + j;
    if (dy < 0 || dy >= target.height) continue;
    // Samples at the middle of each target row. Stretching 2 rows to 4 takes source rows 0, 0, 1,
    // 1, and shrinking 4 to 2 takes rows 1 and 3. The step stays below sh, as 2 * j + 1 is less
    // than 2 * h.
    const int64_t step = (2 * j + 1) * sh / (2 * h);
    const int64_t py = sourceHeight < 0 ? sy - step : sy + step;
    // Target pixels whose source position falls outside the picture are left unchanged.
    if (py < 0 || py >= source.height()) continue;
    for (int64_t i = 0; i < w; ++i) {
      const int64_t dx = width < 0 ? x - i : x + i;
      if (dx < 0 || dx >= target.width) continue;
      const int64_t across = (2 * i + 1) * sw / (2 * w);
      const int64_t px = sourceWidth < 0 ? sx - across : sx + across;
      if (px < 0 || px >= source.width()) continue;
      uint32_t rgb;
      if (source.color(static_cast<int>(px), static_cast<int>(py), &rgb)) {
        writer.put(static_cast<int>(dx), static_cast<int>(dy), rgb);
      }
    }
  }
  // Counts the requested rows, clipped ones included.
  return static_cast<int>(h);
}

// Clips against both views; a pixel is copied only if it lies inside each of them. A zero or
// negative size copies nothing and still returns true.
bool bitBlt(DeviceContext* dest, int x, int y, int width, int height, DeviceContext* source, int sx, int sy) {
  if (fault::fails("gdi.bitBlt")) return false;
  PixelView to;
  PixelView from;
  if (dest == nullptr || source == nullptr || !dest->target(&to) || !source->target(&from) ||
      !ViewWriter::CanWrite(to)) {
    return false;
  }
  ViewReader reader(from);
  ViewWriter writer(to);
  for (int64_t j = 0; j < height; ++j) {
    const int64_t dy = y + j, py = sy + j;
    if (dy < 0 || dy >= to.height || py < 0 || py >= from.height) continue;
    for (int64_t i = 0; i < width; ++i) {
      const int64_t dx = x + i, px = sx + i;
      if (dx < 0 || dx >= to.width || px < 0 || px >= from.width) continue;
      // Each pixel passes through 0x00RRGGBB, so the two views may differ in depth and masks; an
      // 8-bit target receives the nearest colour of its own palette.
      writer.put(static_cast<int>(dx), static_cast<int>(dy), reader.color(static_cast<int>(px), static_cast<int>(py)));
    }
  }
  return true;
}

}  // namespace platform::gdi
