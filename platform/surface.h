// Software surfaces in memory: the pixel block of a screen, a back buffer, an
// off-screen picture, a texture or a depth buffer, in 8-bit palettised,
// 16-bit 5:6:5 or 5:5:5, 24-bit or 32-bit X8R8G8B8 pixels (or any other
// layout given by masks), with lock and unlock, colour fill, same-size copy
// with or without the source colour key, an attached depth surface, loss and
// restore, and reference counts.  Surfaces placed in video memory draw on a
// simulated video-memory budget that refuses them when it is used up.
//
// Faults: "surface.create" (any creation), "surface.create.video" (video
// memory refused as if it were used up), "surface.lock", "surface.fill",
// "surface.copy", "surface.colorKey", "surface.restore", and "surface.lost"
// (the surface is found lost at the next `isLost` or lock).
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fault.h"
#include "platform/geometry.h"
#include "platform/display/pixel_rows.h"

namespace platform {

class Palette;

struct SurfaceFormat {
  int bitsPerPixel = 0;  // 0 in a description = the display's screen format
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  uint32_t alphaMask = 0;
  bool palettised = false;

  constexpr int bytesPerPixel() const { return bitsPerPixel / 8; }
  friend bool operator==(const SurfaceFormat&, const SurfaceFormat&) = default;

  static SurfaceFormat indexed8();
  static SurfaceFormat rgb565();
  static SurfaceFormat rgb555();
  static SurfaceFormat rgb888();
  static SurfaceFormat xrgb8888();
  static SurfaceFormat argb8888();
  static SurfaceFormat depth16();
};

// What a surface is for and where it lives.
namespace surfacecaps {
constexpr uint32_t OffscreenPlain = 1u << 0;
constexpr uint32_t Texture = 1u << 1;
constexpr uint32_t RenderTarget = 1u << 2;  // can be drawn into by the 3D device
constexpr uint32_t DepthBuffer = 1u << 3;
constexpr uint32_t SystemMemory = 1u << 4;
constexpr uint32_t VideoMemory = 1u << 5;
constexpr uint32_t Primary = 1u << 6;
constexpr uint32_t BackBuffer = 1u << 7;
constexpr uint32_t TextureManaged = 1u << 8;  // a texture whose copy the layer manages
}  // namespace surfacecaps

enum class SurfaceResult {
  Ok,
  Lost,              // the surface lost its memory; restore it first
  OutOfVideoMemory,  // the budget cannot hold it
  InvalidRect,       // empty, inverted or outside a surface
  InvalidParams,
  AlreadyLocked,
  NotLocked,
  Failed,  // an injected failure, or no memory for the pixels
};

struct SurfaceDesc {
  int width = 0;
  int height = 0;
  SurfaceFormat format;  // bitsPerPixel 0 = the screen format of the creator
  uint32_t caps = 0;     // neither memory bit: video memory when it fits, else system memory
};

class Surface;

// The simulated video memory: a budget of bytes shared by every surface placed
// in video memory, and the list of those surfaces so that a display loss can
// reach them.  Surfaces keep their pool alive.
class VideoMemory : public std::enable_shared_from_this<VideoMemory> {
 public:
  explicit VideoMemory(size_t budgetBytes) : budget_(budgetBytes) {}
  VideoMemory(const VideoMemory&) = delete;
  VideoMemory& operator=(const VideoMemory&) = delete;

  size_t budget() const { return budget_; }
  size_t used() const { return used_; }
  size_t available() const { return used_ < budget_ ? budget_ - used_ : 0; }

  // Creates a surface; on success *out holds it with a reference count of 1.
  SurfaceResult create(const SurfaceDesc& desc, const SurfaceFormat& screenFormat, Surface** out);

  // Marks every surface in video memory lost (the display was taken away).
  void loseAll();

 private:
  friend class Surface;
  size_t budget_;
  size_t used_ = 0;
  std::vector<Surface*> videoSurfaces_;
};

class Surface {
 public:
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int addRef();
  // Drops one reference; the surface is destroyed at 0.  Returns the count left.
  int release();
  int refCount() const { return refs_; }

  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return pitch_; }
  const SurfaceFormat& format() const { return format_; }
  uint32_t caps() const { return caps_; }
  bool inVideoMemory() const { return (caps_ & surfacecaps::VideoMemory) != 0; }

  // The whole surface: pitch and pointer to the first pixel.  (Inline: a
  // small sprite's draw locks and unlocks more often than it copies a row.)
  SurfaceResult lock(int* pitch, void** pixels) {
    if (pitch == nullptr || pixels == nullptr) return SurfaceResult::InvalidParams;
    if (isLost()) return SurfaceResult::Lost;
    if (locked_) return SurfaceResult::AlreadyLocked;
    if (fault::fails("surface.lock")) return SurfaceResult::Failed;
    if (owes()) [[unlikely]]
      takeOwedRows();
    locked_ = true;
    *pitch = pitch_;
    *pixels = data_;
    return SurfaceResult::Ok;
  }
  SurfaceResult unlock() {
    if (!locked_) return SurfaceResult::NotLocked;
    locked_ = false;
    return SurfaceResult::Ok;
  }
  bool locked() const { return locked_; }

  // Fills a rectangle (null = the whole surface) with a pixel value.
  SurfaceResult fill(const Rect* rect, uint32_t value) { return fill(rect, value, false); }
  // A fill that clears a surface for a frame's draws: a clear of the whole
  // surface is made when the surface is next read or written, and left out
  // where draws overwrite it first (see overwriting).
  SurfaceResult clear(const Rect* rect, uint32_t value) { return fill(rect, value, true); }
  // Copies a rectangle of `source` (same pixel size and colour channels)
  // to (x, y); with `useSourceKey`, pixels equal to the source's colour key
  // are skipped.  (Inline: a small sprite's copy is mostly these checks.)
  __attribute__((always_inline)) SurfaceResult copyFrom(int x, int y, Surface& source, const Rect& sourceRect,
                                                        bool useSourceKey) {
    if (!source.validRect(sourceRect)) [[unlikely]]
      return SurfaceResult::InvalidRect;
    Rect dest{x, y, x + sourceRect.width(), y + sourceRect.height()};
    if (!validRect(dest)) [[unlikely]]
      return SurfaceResult::InvalidRect;
    if (source.format_.bitsPerPixel != format_.bitsPerPixel) [[unlikely]]
      return SurfaceResult::InvalidParams;
    // Pixels are copied as they stand: between different colour channels
    // they would change colour, so such a copy is refused.
    if (source.format_.redMask != format_.redMask || source.format_.greenMask != format_.greenMask ||
        source.format_.blueMask != format_.blueMask) [[unlikely]] {
      return SurfaceResult::InvalidParams;
    }
    if (isLost() || source.isLost()) [[unlikely]]
      return SurfaceResult::Lost;
    if (fault::fails("surface.copy")) [[unlikely]]
      return SurfaceResult::Failed;
    bool keyed = useSourceKey && source.hasKey_;
    if (owes() && !keyed && &source != this && contains(dest, owed_.at)) [[unlikely]]
      owed_ = Owed{};  // every owed pixel is about to be overwritten
    if (&source == this) return copyWithin(x, y, sourceRect, keyed);
    int bytes = format_.bytesPerPixel();
    size_t rowBytes = static_cast<size_t>(sourceRect.width()) * static_cast<size_t>(bytes);
    const uint8_t* from =
        source.rowPointer(sourceRect.top) + static_cast<size_t>(sourceRect.left) * static_cast<size_t>(bytes);
    uint8_t* to = rowPointer(y) + static_cast<size_t>(x) * static_cast<size_t>(bytes);
    if (!keyed) {
      // Pixels in memory a display reads are not read back by the program soon.
      if (readByDisplay()) {
        pixelrows::copyRowsForDisplay(to, pitch_, from, source.pitch_, rowBytes, sourceRect.height());
      } else {
        pixelrows::copyRows(to, pitch_, from, source.pitch_, rowBytes, sourceRect.height());
      }
      return SurfaceResult::Ok;
    }
    uint32_t key = source.key_ & pixelMask(bytes);
    // Whole rows of two surfaces with the same pitch are one row.
    if (rowBytes == static_cast<size_t>(pitch_) && source.pitch_ == pitch_ &&
        static_cast<size_t>(sourceRect.width()) * static_cast<size_t>(sourceRect.height()) <=
            static_cast<size_t>(INT32_MAX)) {
      pixelrows::copyKeyed(to, from, sourceRect.width() * sourceRect.height(), bytes, key);
    } else {
      pixelrows::copyKeyedRows(to, pitch_, from, source.pitch_, sourceRect.width(), sourceRect.height(), bytes, key);
    }
    return SurfaceResult::Ok;
  }

  SurfaceResult setColorKey(uint32_t value);
  bool hasColorKey() const { return hasKey_; }
  uint32_t colorKey() const { return key_; }

  // Attaches a depth surface (one reference is taken); null detaches.
  SurfaceResult attachDepth(Surface* depth);
  SurfaceResult detachDepth();
  Surface* depth() const { return depth_; }

  void setPalette(Palette* palette);
  Palette* palette() const { return palette_; }

  bool isLost() {
    if (!lost_ && fault::fails("surface.lost")) lost_ = true;
    return lost_;
  }
  void markLost();
  // Gives a lost surface its memory back (cleared to 0).
  SurfaceResult restore();

  // Direct access for the layer's own copies (presentation, GDI); not locked.
  uint8_t* rowPointer(int y) {
    if (owes()) [[unlikely]]
      takeOwedRows();
    return data_ + static_cast<size_t>(y) * static_cast<size_t>(pitch_);
  }
  // The same for a draw that reads and writes only inside `area`: pixels
  // owed elsewhere stay owed.  `*whole` tells whether the pointer serves
  // the rest of the surface too (nothing is owed any more).
  uint8_t* rowPointerWithin(const Rect& area, int y, bool* whole);

  // Rows to be copied in later: the pixels of `at` (inside this surface) are
  // to become the rows that start at `from` (`fromPitch` bytes apart, in
  // memory that `block` keeps alive).  The copy is made when the surface is
  // next read or written, or dropped when those pixels are overwritten whole
  // first, so that a frame shown straight from `block` costs no copy while
  // nobody looks at this surface.  Rows owed before are taken in first,
  // unless `at` covers them.
  void copyLater(std::shared_ptr<uint8_t> block, const uint8_t* from, int fromPitch, const Rect& at);
  // The owed rows that hold `area` of this surface, if every pixel of it is
  // owed: the first one (and *pitch set); null otherwise.
  const uint8_t* owedRowsOf(const Rect& area, int* pitch) const;
  // Every pixel of `rect` is about to be written without being read: rows
  // owed there and nowhere else are dropped, and an owed fill is left to
  // the rest of the surface.
  void overwriting(const Rect& rect);

  // Two blocks a display can read (each at least pitch x height bytes): the
  // pixels move into the first, and each `handOverFrame` gives away the
  // block holding them (to be shown while it stays untouched) and goes on in
  // the other, owing the same pixels from the one given away.  False
  // (nothing changed) as for moveInto.
  bool takeFrameBlocks(std::shared_ptr<uint8_t> first, std::shared_ptr<uint8_t> second, size_t bytes);
  bool hasFrameBlocks() const { return spare_ != nullptr; }
  // Whether the pixels are in memory a display reads (moveInto,
  // takeFrameBlocks).
  bool readByDisplay() const { return placed_ != nullptr; }
  // The block holding the pixels, handed over; null (nothing changed)
  // without frame blocks or while locked or lost.
  std::shared_ptr<uint8_t> handOverFrame();

  // Moves the pixels into `block` (at least pitch x height bytes), which the
  // surface then keeps for its life: memory that a display can read without
  // a copy.  False (nothing changed) when the block is missing or too small
  // or the surface is locked.
  bool moveInto(std::shared_ptr<uint8_t> block, size_t bytes);

 private:
  friend class VideoMemory;
  // The pixels' own block, zeroed; freed with free().
  struct FreeBlock {
    void operator()(uint8_t* p) const;
  };
  using Block = std::unique_ptr<uint8_t, FreeBlock>;
  // Where the pixels of the surface's own block start: on a cache line.
  static constexpr size_t kPixelAlignment = 64;

  Surface(std::shared_ptr<VideoMemory> pool, const SurfaceDesc& desc, const SurfaceFormat& format, bool inVideo,
          Block pixels);
  ~Surface();
  // The bits a pixel of `bytes` bytes holds.
  static uint32_t pixelMask(int bytes) { return bytes >= 4 ? 0xFFFFFFFFu : ((1u << (8 * bytes)) - 1u); }
  bool validRect(const Rect& r) const {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width_ &&
           r.bottom <= height_;
  }
  // copyFrom within this surface (the rectangles may overlap), after its checks.
  SurfaceResult copyWithin(int x, int y, const Rect& sourceRect, bool keyed);
  static bool contains(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
  }
  SurfaceResult fill(const Rect* rect, uint32_t value, bool asClear);
  // Makes the owed clear or copies the owed rows in (see clear, copyLater).
  void takeOwedRows();
  bool owes() const { return !owed_.at.empty(); }
  size_t byteSize() const { return static_cast<size_t>(pitch_) * static_cast<size_t>(height_); }

  std::shared_ptr<VideoMemory> pool_;
  int refs_ = 1;
  int width_;
  int height_;
  int pitch_;
  SurfaceFormat format_;
  uint32_t caps_;
  Block pixels_;                     // the pixels, unless they moved into `placed_`
  std::shared_ptr<uint8_t> placed_;  // see moveInto
  uint8_t* data_ = nullptr;          // the first pixel, in one of the two
  std::shared_ptr<uint8_t> spare_;   // the other frame block (see takeFrameBlocks)
  // Pixels owed: `at` (empty: nothing owed) filled with `value` where
  // `unwritten` lies when `from` is null, else the rows at `from`.
  struct Owed {
    std::shared_ptr<uint8_t> block;
    const uint8_t* from = nullptr;
    int pitch = 0;
    uint32_t value = 0;
    Rect at;
    std::vector<Rect> unwritten;
  };
  Owed owed_;
  bool locked_ = false;
  bool lost_ = false;
  bool hasKey_ = false;
  uint32_t key_ = 0;
  Surface* depth_ = nullptr;
  Palette* palette_ = nullptr;
};

}  // namespace platform
