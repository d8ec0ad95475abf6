// Software surfaces and the simulated video memory they are placed in.
#include "platform/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/fault.h"
#include "platform/palette.h"
#include "platform/display/pixel_rows.h"

namespace platform {

namespace {

// Rows start on 8-byte boundaries, as display memory usually does, so that
// code which assumes pitch == width x bytes is caught.
int pitchFor(int width, int bytesPerPixel) {
  // The product is taken in 64 bits so that the rounding cannot overflow an int. Five pixels of 3
  // bytes make 15; 15 + 7 = 22, and clearing the low three bits gives a pitch of 16.
  int64_t row = static_cast<int64_t>(width) * bytesPerPixel;
  return static_cast<int>((row + 7) & ~int64_t{7});
}

bool knownPixelSize(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

uint32_t readPixel(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 1:
      return p[0];
    case 2:
      return static_cast<uint32_t>(p[0] | (p[1] << 8));
    case 3:
      return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    default:
      // The top byte is widened before its shift: as a promoted int, a value of 0x80 or more moved
      // up by 24 would reach the sign bit. The shorter cases stay below 2^24 and need no cast.
      return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
             (static_cast<uint32_t>(p[3]) << 24);
  }
}

// Lowest byte first, the order readPixel assembles: 0x1234 with 2 bytes is stored as 34, 12. Bits
// above the pixel's bytes are dropped.
void writePixel(uint8_t* p, int bytes, uint32_t value) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// The values are bits per pixel, the red, green, blue and alpha masks, then a flag set for the
// indexed format alone. Indexed and depth pixels carry no colour masks; argb8888 differs from
// xrgb8888 only in its alpha mask.
SurfaceFormat SurfaceFormat::indexed8() { return {8, 0, 0, 0, 0, true}; }
SurfaceFormat SurfaceFormat::rgb565() { return {16, 0xF800, 0x07E0, 0x001F, 0, false}; }
SurfaceFormat SurfaceFormat::rgb555() { return {16, 0x7C00, 0x03E0, 0x001F, 0, false}; }
SurfaceFormat SurfaceFormat::rgb888() { return {24, 0xFF0000, 0xFF00, 0xFF, 0, false}; }
SurfaceFormat SurfaceFormat::xrgb8888() { return {32, 0xFF0000, 0xFF00, 0xFF, 0, false}; }
SurfaceFormat SurfaceFormat::argb8888() { return {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, false}; }
SurfaceFormat SurfaceFormat::depth16() { return {16, 0, 0, 0, 0, false}; }

// Checks the request, decides between video and system memory, then allocates. `*out` is null on
// every failure once `out` itself has passed the check, so a caller never sees a stale pointer.
SurfaceResult VideoMemory::create(const SurfaceDesc& desc, const SurfaceFormat& screenFormat, Surface** out) {
  if (out == nullptr) return SurfaceResult::InvalidParams;
  *out = nullptr;
  // A description with 0 bits per pixel asks for the screen's format.
  SurfaceFormat format = desc.format.bitsPerPixel != 0 ? desc.format : screenFormat;
  // These limits run before pitchFor, whose int result they keep in range: 65535 pixels of 4 bytes
  // give a pitch of 262144.
  if (desc.width <= 0 || desc.height <= 0 || desc.width > 65535 || desc.height > 65535 ||
      !knownPixelSize(format.bitsPerPixel)) {
    return SurfaceResult::InvalidParams;
  }
  if ((desc.caps & surfacecaps::SystemMemory) && (desc.caps & surfacecaps::VideoMemory)) {
    return SurfaceResult::InvalidParams;
  }
  if (fault::fails("surface.create")) return SurfaceResult::Failed;
  size_t bytes = static_cast<size_t>(pitchFor(desc.width, format.bytesPerPixel())) * static_cast<size_t>(desc.height);
  // With neither memory cap set, video memory is tried first and system memory is the fallback;
  // only an explicit VideoMemory request can end in OutOfVideoMemory.
  bool wantsVideo = (desc.caps & surfacecaps::SystemMemory) == 0;
  bool mustBeVideo = (desc.caps & surfacecaps::VideoMemory) != 0;
  bool videoFits = bytes <= available();
  if (wantsVideo && (!videoFits || fault::fails("surface.create.video"))) {
    if (mustBeVideo) return SurfaceResult::OutOfVideoMemory;
    wantsVideo = false;  // no place asked for: system memory takes it
  }
  // calloc leaves the zero pages of a large surface to the system until
  // they are written, and a block the system cannot give is a failure to
  // report, not an exception.  The pixels start on a cache line (the
  // surface skips the block's bytes before the first): calloc promises 16
  // bytes' alignment only, and off a line every 64-byte vector of a small
  // graph's rows falls across two lines.
  Surface::Block pixels(static_cast<uint8_t*>(std::calloc(bytes + Surface::kPixelAlignment - 1, 1)));
  if (pixels == nullptr) return SurfaceResult::Failed;
  // The surface shares ownership of the pool, which therefore outlives its surfaces;
  // shared_from_this requires the pool itself to be held by a shared_ptr.
  Surface* surface = new Surface(shared_from_this(), desc, format, wantsVideo, std::move(pixels));
  *out = surface;
  return SurfaceResult::Ok;
}

// Only surfaces placed in video memory are in this list, so those in system memory keep their
// pixels. Lost surfaces stay listed and still count as used memory until they are destroyed.
void VideoMemory::loseAll() {
  for (Surface* s : videoSurfaces_) s->markLost();
}

void Surface::FreeBlock::operator()(uint8_t* p) const { std::free(p); }

Surface::Surface(std::shared_ptr<VideoMemory> pool, const SurfaceDesc& desc, const SurfaceFormat& format, bool inVideo,
                 Block pixels)
    : pool_(std::move(pool)),
      width_(desc.width),
      height_(desc.height),
      pitch_(pitchFor(desc.width, format.bytesPerPixel())),
      format_(format),
      caps_(desc.caps & ~(surfacecaps::SystemMemory | surfacecaps::VideoMemory)) {
  // The caps record where the surface was really placed, not what was asked: both memory bits were
  // stripped above and exactly one is put back.
  caps_ |= inVideo ? surfacecaps::VideoMemory : surfacecaps::SystemMemory;
  pixels_ = std::move(pixels);
  const uintptr_t block = reinterpret_cast<uintptr_t>(pixels_.get());
  // Skips to the next aligned byte. With an alignment of 64, a block at remainder 16 skips 48; one
  // at remainder 0 skips 64 % 64 = 0. The skip is at most kPixelAlignment - 1, just what create
  // added to the block.
  data_ = pixels_.get() + ((kPixelAlignment - block % kPixelAlignment) % kPixelAlignment);
  if (inVideo) {
    pool_->used_ += byteSize();
    // The pool holds a plain pointer without a reference, so the destructor has to take it out
    // again and give back the same number of bytes.
    pool_->videoSurfaces_.push_back(this);
  }
}

Surface::~Surface() {
  if (depth_ != nullptr) depth_->release();
  if (palette_ != nullptr) palette_->release();
  if (inVideoMemory()) {
    pool_->used_ -= byteSize();
    auto& list = pool_->videoSurfaces_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

int Surface::addRef() { return ++refs_; }

// The object may be gone on return: after a result of 0 the caller must not touch it.
int Surface::release() {
  int left = --refs_;
  if (left <= 0) {
    delete this;
    return 0;
  }
  return left;
}

void Surface::markLost() {
  lost_ = true;
  owed_ = Owed{};  // the pixels are gone
}

// Moves the pixels into a block supplied from outside. A locked surface is refused because its
// holder has a pointer into the old memory. Owed pixels are settled first, so the copy carries the
// complete image, and the old block is freed only after data_ points to the new one.
bool Surface::moveInto(std::shared_ptr<uint8_t> block, size_t bytes) {
  if (block == nullptr || bytes < byteSize() || locked_) return false;
  if (owes()) takeOwedRows();
  std::copy(data_, data_ + byteSize(), block.get());
  placed_ = std::move(block);
  data_ = placed_.get();
  pixels_.reset();
  return true;
}

bool Surface::takeFrameBlocks(std::shared_ptr<uint8_t> first, std::shared_ptr<uint8_t> second, size_t bytes) {
  // The second block is checked before moveInto changes anything, so a refusal leaves the surface
  // where it was and without a spare.
  if (second == nullptr || bytes < byteSize() || !moveInto(std::move(first), bytes)) return false;
  spare_ = std::move(second);
  return true;
}

// Gives the finished frame away without copying it and goes on in the spare block. The two blocks
// trade places at each call, and the surface owes itself the frame it handed over, so its contents
// still read as unchanged. Null means there is no spare, or the surface is locked or lost.
std::shared_ptr<uint8_t> Surface::handOverFrame() {
  if (spare_ == nullptr || locked_ || lost_) return nullptr;
  // The frame leaves as it stands in memory, so anything still owed must be in it before the swap.
  if (owes()) takeOwedRows();
  std::shared_ptr<uint8_t> shown = placed_;
  placed_.swap(spare_);
  data_ = placed_.get();
  copyLater(shown, shown.get(), pitch_, Rect{0, 0, width_, height_});
  return shown;
}

// Records a copy to be made when the pixels are needed. Holding `block` keeps the source memory
// alive until then; the source rows must also stay unchanged.
void Surface::copyLater(std::shared_ptr<uint8_t> block, const uint8_t* from, int fromPitch, const Rect& at) {
  // Only one debt can be recorded. An older one is dropped if the new rectangle covers it, and
  // carried out first otherwise, or its pixels outside `at` would be missing.
  if (owes() && !(validRect(at) && contains(at, owed_.at))) takeOwedRows();
  if (from == nullptr || !validRect(at)) return;
  owed_ = Owed{std::move(block), from, fromPitch, 0, at, {}};
}

// Called for pixels about to be replaced whole, to spare owed work that nobody would see. A
// covered debt is dropped; a fill that is partly covered shrinks to the parts outside `rect`.
void Surface::overwriting(const Rect& rect) {
  if (!owes()) return;
  if (contains(rect, owed_.at)) {
    owed_ = Owed{};
    return;
  }
  if (owed_.from != nullptr) return;  // rows owed: taken in when next touched
  // What is left of the fill: each part cut by `rect` into at most four.
  std::vector<Rect> left;
  for (const Rect& p : owed_.unwritten) {
    const Rect cut = intersect(p, rect);
    if (cut.empty()) {
      left.push_back(p);
      continue;
    }
    // The strips above and below take the full width, those at the sides only the height of the
    // cut, so no pixel is in two pieces. Cutting (10, 20)-(50, 60) from (0, 0)-(100, 100) leaves
    // rows 0 to 20 and 60 to 100 whole, and columns 0 to 10 and 50 to 100 of rows 20 to 60.
    const Rect pieces[4] = {{p.left, p.top, p.right, cut.top},
                            {p.left, cut.bottom, p.right, p.bottom},
                            {p.left, cut.top, cut.left, cut.bottom},
                            {cut.right, cut.top, p.right, cut.bottom}};
    for (const Rect& piece : pieces) {
      if (!piece.empty()) left.push_back(piece);
    }
  }
  owed_.unwritten = std::move(left);
  // Scattered draws would make the parts many: the fill is made instead.
  constexpr size_t kMostParts = 16;
  if (owed_.unwritten.empty()) {
    owed_ = Owed{};
  } else if (owed_.unwritten.size() > kMostParts) {
    takeOwedRows();
  }
}

const uint8_t* Surface::owedRowsOf(const Rect& area, int* pitch) const {
  // Lets a reader use the source of an owed copy directly. That works only if the whole area lies
  // in the owed rectangle; an owed fill has no source rows and gives null as well.
  if (owed_.from == nullptr || area.empty() || !contains(owed_.at, area)) return nullptr;
  *pitch = owed_.pitch;
  const size_t bytes = static_cast<size_t>(format_.bytesPerPixel());
  // The offset is relative to the owed rectangle, whose first pixel is at `from`. If it starts at
  // (10, 20), an area at (14, 22) with a pitch of 256 and 2-byte pixels begins 2 * 256 + 4 * 2 =
  // 520 bytes in.
  return owed_.from + static_cast<size_t>(area.top - owed_.at.top) * static_cast<size_t>(owed_.pitch) +
         static_cast<size_t>(area.left - owed_.at.left) * bytes;
}

// Settles the debt only if it meets `area`. The pointer is to the start of row y, not to the
// area's left edge. When `whole` comes back false, pixels outside the area are still owed and must
// not be read through it.
uint8_t* Surface::rowPointerWithin(const Rect& area, int y, bool* whole) {
  if (owes()) {
    bool meets = false;
    if (owed_.from != nullptr) {
      meets = !intersect(owed_.at, area).empty();
    } else {
      for (const Rect& p : owed_.unwritten) meets = meets || !intersect(p, area).empty();
    }
    if (meets) takeOwedRows();
  }
  *whole = !owes();
  return data_ + static_cast<size_t>(y) * static_cast<size_t>(pitch_);
}

void Surface::takeOwedRows() {
  // The debt is cleared before any row pointer is taken, so nothing called below finds it still
  // open. The local copy keeps the source block alive until its rows are copied.
  Owed owed = std::move(owed_);
  owed_ = Owed{};
  const size_t bytes = static_cast<size_t>(format_.bytesPerPixel());
  auto at = [&](const Rect& r) { return rowPointer(r.top) + static_cast<size_t>(r.left) * bytes; };
  if (owed.from == nullptr) {
    // Only the unwritten parts are filled; what was drawn since the clear lies outside them and
    // survives.
    for (const Rect& r : owed.unwritten) {
      pixelrows::fillRows(at(r), pitch_, r.width(), r.height(), format_.bytesPerPixel(), owed.value);
    }
    return;
  }
  // The pixels are wanted now: they go through the caches.
  pixelrows::copyRows(at(owed.at), pitch_, owed.from, owed.pitch, static_cast<size_t>(owed.at.width()) * bytes,
                      owed.at.height());
}

SurfaceResult Surface::restore() {
  if (!lost_) return SurfaceResult::Ok;
  if (fault::fails("surface.restore")) return SurfaceResult::Failed;
  owed_ = Owed{};  // the memory comes back cleared
  std::fill(data_, data_ + byteSize(), uint8_t{0});
  lost_ = false;
  return SurfaceResult::Ok;
}

SurfaceResult Surface::fill(const Rect* rect, uint32_t value, bool asClear) {
  Rect r = rect != nullptr ? *rect : Rect{0, 0, width_, height_};
  if (!validRect(r)) return SurfaceResult::InvalidRect;
  if (isLost()) return SurfaceResult::Lost;
  if (fault::fails("surface.fill")) return SurfaceResult::Failed;
  int bytes = format_.bytesPerPixel();
  // The mask comes before the branch, so a fill made now and one left for later store the same
  // value.
  value &= pixelMask(bytes);
  // Only a clear of the whole surface is put off. It may replace any earlier debt unseen, since it
  // covers every pixel, and a locked surface is written at once because its holder can see the
  // memory.
  if (asClear && r == Rect{0, 0, width_, height_} && !locked_) {
    // Left for later: the frame's first draw often covers it all.
    owed_ = Owed{nullptr, nullptr, 0, value, r, {r}};
    return SurfaceResult::Ok;
  }
  if (owes() && contains(r, owed_.at)) owed_ = Owed{};  // overwritten whole
  // Every row is written from the pattern: a copy of the first row would
  // read as much as it writes.
  size_t left = static_cast<size_t>(r.left) * static_cast<size_t>(bytes);
  pixelrows::fillRows(rowPointer(r.top) + left, pitch_, r.width(), r.height(), bytes, value);
  return SurfaceResult::Ok;
}

SurfaceResult Surface::copyWithin(int x, int y, const Rect& sourceRect, bool keyed) {
  int bytes = format_.bytesPerPixel();
  size_t rowBytes = static_cast<size_t>(sourceRect.width()) * static_cast<size_t>(bytes);
  // setColorKey stores the key as given, while readPixel returns nothing above the pixel's own
  // bytes; unmasked high bits would keep the key from matching.
  uint32_t key = key_ & pixelMask(bytes);
  const uint8_t* from = rowPointer(sourceRect.top) + static_cast<size_t>(sourceRect.left) * static_cast<size_t>(bytes);
  uint8_t* to = rowPointer(y) + static_cast<size_t>(x) * static_cast<size_t>(bytes);
  // The rectangles may overlap: walk the rows away from the overlap.
  bool bottomUp = y > sourceRect.top;
  for (int i = 0; i < sourceRect.height(); ++i) {
    int row = bottomUp ? sourceRect.height() - 1 - i : i;
    const uint8_t* rowFrom = from + static_cast<ptrdiff_t>(row) * pitch_;
    uint8_t* rowTo = to + static_cast<ptrdiff_t>(row) * pitch_;
    if (!keyed) {
      std::memmove(rowTo, rowFrom, rowBytes);
      continue;
    }
    for (int c = 0; c < sourceRect.width(); ++c) {
      uint32_t v = readPixel(rowFrom + static_cast<size_t>(c) * static_cast<size_t>(bytes), bytes);
      if (v != key) writePixel(rowTo + static_cast<size_t>(c) * static_cast<size_t>(bytes), bytes, v);
    }
  }
  return SurfaceResult::Ok;
}

SurfaceResult Surface::setColorKey(uint32_t value) {
  if (fault::fails("surface.colorKey")) return SurfaceResult::Failed;
  key_ = value;
  hasKey_ = true;
  return SurfaceResult::Ok;
}

// Takes a reference, held until detachDepth or the destructor. The sizes must match exactly, and a
// surface that has a depth surface refuses another, even the same one. Null detaches, which is
// InvalidParams when nothing is attached.
SurfaceResult Surface::attachDepth(Surface* depth) {
  if (depth == nullptr) return detachDepth();
  if (depth == this || (depth->caps_ & surfacecaps::DepthBuffer) == 0) return SurfaceResult::InvalidParams;
  if (depth->width_ != width_ || depth->height_ != height_) return SurfaceResult::InvalidParams;
  if (depth_ != nullptr) return SurfaceResult::InvalidParams;  // one depth surface at a time
  depth->addRef();
  depth_ = depth;
  return SurfaceResult::Ok;
}

SurfaceResult Surface::detachDepth() {
  if (depth_ == nullptr) return SurfaceResult::InvalidParams;
  Surface* d = depth_;
  // Cleared before the release, which may destroy the depth surface, so that no dangling pointer
  // is left.
  depth_ = nullptr;
  d->release();
  return SurfaceResult::Ok;
}

void Surface::setPalette(Palette* palette) {
  // The new reference is taken first: if the same palette is set again and this surface holds its
  // last reference, releasing first would destroy it.
  if (palette != nullptr) palette->addRef();
  if (palette_ != nullptr) palette_->release();
  palette_ = palette;
}

}  // namespace platform
