// The display device: modes, the primary surface and its flip chain,
// clippers, copies into the screen, the simulated vertical blank, and the
// hand-over of what the screen shows to the host.
#include "platform/display_device.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/clock.h"
#include "platform/fault.h"
#include "platform/palette.h"
#include "platform/window.h"

namespace platform {

namespace {

namespace caps = surfacecaps;

// Only the 16-bit case looks at rgb555. Depths other than 8, 16 and 24 fall through to the 32-bit
// layout, so the caller gets a format for whatever number it passes.
SurfaceFormat formatForBits(int bits, bool rgb555) {
  switch (bits) {
    case 8:
      return SurfaceFormat::indexed8();
    case 16:
      return rgb555 ? SurfaceFormat::rgb555() : SurfaceFormat::rgb565();
    case 24:
      return SurfaceFormat::rgb888();
    default:
      return SurfaceFormat::xrgb8888();
  }
}

// Writes *out only on success. The size comes from the client rectangle and the position from
// converting the client origin: a 640x480 client whose origin lies at (100, 50) on the desktop
// gives {100, 50, 740, 530}.
bool windowClientOnDesktop(WindowHandle window, Rect* out) {
  Rect client;
  if (window == kNoWindow || !getClientRect(window, client)) return false;
  Point topLeft{0, 0};
  if (!clientToScreen(window, topLeft)) return false;
  *out = Rect{topLeft.x, topLeft.y, topLeft.x + client.width(), topLeft.y + client.height()};
  return true;
}

}  // namespace

uint64_t displayClockNs() {
  uint64_t count = clock::counter();
  uint64_t freq = clock::counterFrequency();
  if (freq == 0) return 0;
  // Whole seconds and the remainder are scaled apart because count * 1000000000 would overflow 64
  // bits; at 10 MHz that takes about half an hour of ticks. At that rate a count of 25000000 gives
  // 2 s plus 5000000 ticks, or 2500000000 ns.
  return count / freq * 1000000000ull + (count % freq) * 1000000000ull / freq;
}

// --- clipper -----------------------------------------------------------------

Clipper* Clipper::create() {
  if (fault::fails("display.createClipper")) return nullptr;
  return new Clipper();
}

int Clipper::addRef() { return ++refs_; }

int Clipper::release() {
  // The count is kept in a local because refs_ no longer exists once the object has deleted
  // itself.
  int left = --refs_;
  if (left <= 0) {
    delete this;
    return 0;
  }
  return left;
}

// The rectangle is read from the window at each call, so clipping follows a window that moves or
// changes size.
bool Clipper::clipRect(Rect* out) const { return windowClientOnDesktop(window_, out); }

// --- device ------------------------------------------------------------------

std::unique_ptr<DisplayDevice> DisplayDevice::create() {
  if (fault::fails("ddraw.create")) return nullptr;
  std::unique_ptr<DisplayDevice> device(new DisplayDevice());
  device->display_ = Display::create(host().desktop().videoMemoryBytes);
  if (!device->display_) return nullptr;
  // The display has to hold the screen's format before surfaces are made on it; setDisplayMode and
  // restoreDisplayMode repeat this step whenever the format may change.
  device->display_->setScreenFormat(device->currentFormat());
  return device;
}

DisplayDevice::DisplayDevice() = default;

DisplayDevice::~DisplayDevice() {
  // display_ is a member and is destroyed only after this body, so it is still there for the mode
  // change and for the release of the surfaces.
  if (modeSet_) restoreDisplayMode();
  dropChain();
}

DeviceIdentifier DisplayDevice::identifier() const {
  DeviceIdentifier id;
  id.driver = "vorlix-soft";
  id.description = "Software display";
  id.versionHigh = (1u << 16) | 0u;
  id.versionLow = (0u << 16) | 1u;
  return id;
}

DisplayResult DisplayDevice::setCooperativeLevel(WindowHandle window, Cooperation level) {
  if (fault::fails("display.cooperativeLevel")) return DisplayResult::Failed;
  // Exclusive full screen is the one level that needs an existing window. A refused call returns
  // before the assignments, so the former level and window stay in force.
  if (level == Cooperation::ExclusiveFullScreen && !isWindow(window)) return DisplayResult::Refused;
  cooperation_ = level;
  window_ = window;
  return DisplayResult::Ok;
}

DisplayResult DisplayDevice::setDisplayMode(int width, int height, int bits, int refreshHz) {
  if (fault::fails("display.setMode")) return DisplayResult::Failed;
  if (cooperation_ != Cooperation::ExclusiveFullScreen) return DisplayResult::NotExclusive;
  if (!host().offersDisplayMode(DisplayModeInfo{width, height, bits, refreshHz})) return DisplayResult::Refused;
  // The mode is recorded before the steps below because currentFormat() and postDisplayChange()
  // both read it through currentMode(). The checks all come earlier, so a rejected request leaves
  // the mode as it was.
  mode_ = DisplayModeInfo{width, height, bits, refreshHz};
  modeSet_ = true;
  display_->setScreenFormat(currentFormat());
  display_->videoMemory().loseAll();
  host().setFullScreen(true, width, height);
  postDisplayChange();
  return DisplayResult::Ok;
}

bool DisplayDevice::offersDisplayMode(int width, int height, int bits, int refreshHz) const {
  return host().offersDisplayMode(DisplayModeInfo{width, height, bits, refreshHz});
}

DisplayResult DisplayDevice::restoreDisplayMode() {
  if (!modeSet_) return DisplayResult::Ok;
  // Cleared first so that currentMode() answers with the desktop again, for the screen format as
  // well as for the message posted to the window.
  modeSet_ = false;
  display_->setScreenFormat(currentFormat());
  display_->videoMemory().loseAll();
  host().setFullScreen(false, 0, 0);
  postDisplayChange();
  return DisplayResult::Ok;
}

DisplayModeInfo DisplayDevice::currentMode() const {
  if (modeSet_) return mode_;
  // The desktop is asked afresh each time, so without a set mode the answer follows changes on the
  // host.
  DesktopInfo d = host().desktop();
  return DisplayModeInfo{d.width, d.height, d.bitsPerPixel, d.refreshHz};
}

SurfaceFormat DisplayDevice::currentFormat() const {
  return formatForBits(currentMode().bitsPerPixel, host().desktop().rgb555);
}

int DisplayDevice::refreshHz() const {
  int hz = currentMode().refreshHz;
  if (hz <= 0) hz = host().desktop().refreshHz;
  // The result is always positive: the mode's rate, else the desktop's, else 60. The vertical
  // blank code divides by it and relies on that.
  return hz > 0 ? hz : 60;
}

void DisplayDevice::postDisplayChange() {
  if (window_ == kNoWindow) return;
  DisplayModeInfo m = currentMode();
  postMessage(window_, msg::DisplayChange, static_cast<MessageParam>(m.bitsPerPixel), packPoint(m.width, m.height));
}

// --- primary surface ---------------------------------------------------------

DisplayResult DisplayDevice::createPrimary(int backBuffers, uint32_t extraCaps, Surface** out) {
  if (out == nullptr || backBuffers < 0 || backBuffers > 2) return DisplayResult::InvalidParams;
  *out = nullptr;
  // A count of 1 means that only the device still holds the old primary, so it may be replaced. A
  // higher count means someone else holds it too.
  if (primary_ != nullptr && primary_->refCount() > 1) return DisplayResult::AlreadyExists;
  // From here on a failing call leaves the device with no primary, since the old chain is already
  // released and the members are filled in only after every surface has been made.
  dropChain();
  // A new primary gives the host another chance to supply frame blocks after an earlier refusal.
  frameBlocksRefused_ = false;
  if (backBuffers > 0 && cooperation_ != Cooperation::ExclusiveFullScreen) return DisplayResult::NotExclusive;

  DisplayModeInfo m = currentMode();
  SurfaceDesc desc;
  desc.width = m.width;
  desc.height = m.height;
  desc.format = currentFormat();
  // The caller's wishes about where the memory lies are masked out, here and for the back buffers
  // below.
  desc.caps = caps::Primary | (extraCaps & ~(caps::SystemMemory | caps::VideoMemory));
  Surface* front = nullptr;
  SurfaceResult r = display_->createSurface(desc, &front);
  if (r != SurfaceResult::Ok) return fromSurface(r);
  std::vector<Surface*> chain;
  desc.caps = caps::BackBuffer | (extraCaps & ~(caps::SystemMemory | caps::VideoMemory));
  for (int i = 0; i < backBuffers; ++i) {
    Surface* back = nullptr;
    r = display_->createSurface(desc, &back);
    if (r != SurfaceResult::Ok) {
      // The surfaces made so far are known only to the locals, so they must be released here or
      // they would leak.
      for (Surface* s : chain) s->release();
      front->release();
      return fromSurface(r);
    }
    chain.push_back(back);
  }
  // The host shows the primary's pixels straight from where they lie when
  // it can.
  size_t frameBytes = static_cast<size_t>(front->pitch()) * static_cast<size_t>(front->height());
  front->moveInto(host().sharedFrameMemory(frameBytes), frameBytes);
  primary_ = front;
  chain_ = std::move(chain);
  // The reference from creation stays with the device and this second one belongs to the caller.
  // When the caller releases it the count returns to 1, which the test at the top of this method
  // accepts.
  front->addRef();
  *out = front;
  return DisplayResult::Ok;
}

Surface* DisplayDevice::attachedBackBuffer() {
  if (chain_.empty()) return nullptr;
  // The caller receives a reference of its own and must release it; the chain keeps its own.
  chain_.front()->addRef();
  return chain_.front();
}

DisplayResult DisplayDevice::flip() {
  if (primary_ == nullptr || chain_.empty()) return DisplayResult::NotExclusive;
  if (fault::fails("display.flip")) return DisplayResult::Failed;
  // All surfaces are checked for locks and loss before a byte moves, so a refused flip leaves
  // every picture in place.
  if (primary_->locked()) return DisplayResult::Busy;
  for (Surface* s : chain_) {
    if (s->locked()) return DisplayResult::Busy;
  }
  if (primary_->isLost()) return DisplayResult::Lost;
  for (Surface* s : chain_) {
    if (s->isLost()) return DisplayResult::Lost;
  }
  // The chain's surfaces share size and format, so their memory is swapped
  // by moving whole pixel blocks round the ring.
  size_t bytes = static_cast<size_t>(primary_->pitch()) * static_cast<size_t>(primary_->height());
  frameScratch_.assign(primary_->rowPointer(0), primary_->rowPointer(0) + bytes);
  // With front A and back buffers B and C, A takes B's pixels, B takes C's, and C takes A's saved
  // ones. Only contents move, so surface pointers held elsewhere keep their roles as front or
  // back.
  Surface* to = primary_;
  for (Surface* from : chain_) {
    std::memcpy(to->rowPointer(0), from->rowPointer(0), bytes);
    to = from;
  }
  // The scratch buffer must be used up before showPrimary(), which may refill it for a window
  // partly off the desktop.
  std::memcpy(to->rowPointer(0), frameScratch_.data(), bytes);
  showPrimary();
  return DisplayResult::Ok;
}

void DisplayDevice::forgetPrimary() { dropChain(); }

void DisplayDevice::dropChain() {
  // The clipper is tied to the primary and goes with it. Each pointer is cleared after its
  // release, so a second call does nothing.
  if (primaryClipper_ != nullptr) primaryClipper_->release();
  primaryClipper_ = nullptr;
  for (Surface* s : chain_) s->release();
  chain_.clear();
  if (primary_ != nullptr) primary_->release();
  primary_ = nullptr;
}

DisplayResult DisplayDevice::createOverlay(int, int, const SurfaceFormat&, Surface** out) {
  // The result is cleared although the call fails, so the caller is not left with a stale pointer.
  if (out != nullptr) *out = nullptr;
  return DisplayResult::Unsupported;
}

// --- clippers and copies -----------------------------------------------------

DisplayResult DisplayDevice::setClipper(Surface* surface, Clipper* clipper) {
  if (surface == nullptr || surface != primary_) return DisplayResult::InvalidParams;
  // The new reference is taken before the old one is dropped; setting the same clipper again could
  // otherwise delete it in between.
  if (clipper != nullptr) clipper->addRef();
  if (primaryClipper_ != nullptr) primaryClipper_->release();
  primaryClipper_ = clipper;
  return DisplayResult::Ok;
}

// Cuts a destination rectangle (and its source rectangle alike) to the
// clipper's window and the surface; false when nothing is left.
bool DisplayDevice::clippedDestination(Surface& dest, Rect* destRect, Rect* sourceRect) const {
  Rect bounds{0, 0, dest.width(), dest.height()};
  Clipper* clipper = clipperOf(&dest);
  Rect window;
  if (clipper != nullptr && clipper->clipRect(&window)) bounds = intersect(bounds, window);
  Rect cut = intersect(*destRect, bounds);
  if (cut.empty()) return false;
  if (sourceRect != nullptr) {
    // Each source edge moves as far as its destination edge did, which keeps both sizes equal. On
    // a 640x480 surface, destination {-10, 0, 90, 50} with source {0, 0, 100, 50} becomes {0, 0,
    // 90, 50} with {10, 0, 100, 50}.
    sourceRect->left += cut.left - destRect->left;
    sourceRect->top += cut.top - destRect->top;
    sourceRect->right -= destRect->right - cut.right;
    sourceRect->bottom -= destRect->bottom - cut.bottom;
  }
  *destRect = cut;
  return true;
}

DisplayResult DisplayDevice::blt(Surface& dest, const Rect* destRect, Surface& source, const Rect* sourceRect) {
  Rect d = destRect != nullptr ? *destRect : Rect{0, 0, dest.width(), dest.height()};
  Rect s = sourceRect != nullptr ? *sourceRect : Rect{0, 0, source.width(), source.height()};
  // There is no stretching: both rectangles must have the same size, and this is tested before
  // clipping trims them alike.
  if (d.width() != s.width() || d.height() != s.height() || d.empty()) return DisplayResult::InvalidRect;
  if (fault::fails("display.blt")) return DisplayResult::Failed;
  if (dest.locked() || source.locked()) return DisplayResult::Busy;
  // A copy clipped away entirely counts as success.
  if (clipperOf(&dest) != nullptr && !clippedDestination(dest, &d, &s)) return DisplayResult::Ok;
  if (&dest == primary_ && showWithoutCopy(d, source, s)) return DisplayResult::Ok;
  DisplayResult r = fromSurface(dest.copyFrom(d.left, d.top, source, s, false));
  if (r == DisplayResult::Ok && &dest == primary_) showPrimary();
  return r;
}

DisplayResult DisplayDevice::fill(Surface& dest, const Rect* rect, uint32_t value, bool asClear) {
  Rect d = rect != nullptr ? *rect : Rect{0, 0, dest.width(), dest.height()};
  if (fault::fails("display.blt")) return DisplayResult::Failed;
  if (dest.locked()) return DisplayResult::Busy;
  if (clipperOf(&dest) != nullptr && !clippedDestination(dest, &d, nullptr)) return DisplayResult::Ok;
  DisplayResult r = fromSurface(asClear ? dest.clear(&d, value) : dest.fill(&d, value));
  if (r == DisplayResult::Ok && &dest == primary_) showPrimary();
  return r;
}

// A window's frame is drawn in a surface of its size and copied into the
// primary's client area every frame.  With two blocks the host shows from,
// the surface hands over the block holding the frame, which is shown as it
// stands and which the primary takes its pixels from later, and goes on in
// the other block (owing the frame too, unless the next frame's clear
// overwrites it whole).  A copy is then made only when the program reads the
// primary or draws on without clearing.
bool DisplayDevice::showWithoutCopy(const Rect& dest, Surface& source, const Rect& sourceRect) {
  Surface& primary = *primary_;
  // Only a whole surface in the primary's format, shown in a window, can take this path. A source
  // rectangle trimmed by the clipper fails the test, and blt then makes an ordinary copy.
  if (modeSet_ || &source == &primary || sourceRect != Rect{0, 0, source.width(), source.height()} ||
      source.format() != primary.format() || source.isLost() || primary.isLost()) {
    return false;
  }
  Rect area;
  if (!windowClientOnDesktop(window_, &area) || area != dest) return false;
  if (!source.hasFrameBlocks()) {
    if (frameBlocksRefused_) return false;
    const size_t bytes = static_cast<size_t>(source.pitch()) * static_cast<size_t>(source.height());
    std::shared_ptr<uint8_t> first = host().sharedFrameMemory(bytes);
    std::shared_ptr<uint8_t> second = first != nullptr ? host().sharedFrameMemory(bytes) : nullptr;
    if (!source.takeFrameBlocks(std::move(first), std::move(second), bytes)) {
      // Remembered so that the host is not asked for two blocks again on every frame;
      // createPrimary resets it.
      frameBlocksRefused_ = true;
      return false;
    }
  }
  // The surface goes on in the block shown a frame ago, which the display
  // may not have finished reading yet (it normally has, long since).
  host().awaitFrameReads();
  std::shared_ptr<uint8_t> frame = source.handOverFrame();
  if (frame == nullptr) return false;
  // Taken before the call because frame is moved from there, and the order in which arguments are
  // evaluated is not fixed.
  const uint8_t* pixels = frame.get();
  primary.copyLater(std::move(frame), pixels, source.pitch(), dest);
  showPrimary();
  return true;
}

// --- vertical blank ----------------------------------------------------------

void DisplayDevice::waitForVerticalBlank() {
  uint64_t period = 1000000000ull / static_cast<uint64_t>(refreshHz());
  uint64_t now = displayClockNs();
  // The next multiple of the period strictly after now, so a call made exactly on a boundary waits
  // a full period.
  uint64_t next = (now / period + 1) * period;
  while (now < next) {
    // Rounded up, so 2300000 ns left means a sleep of 3 ms and the argument is never 0. The loop
    // sleeps again if it wakes early.
    uint64_t ms = (next - now + 999999ull) / 1000000ull;
    clock::sleepMs(static_cast<int>(ms));
    now = displayClockNs();
  }
}

bool DisplayDevice::inVerticalBlank() {
  uint64_t period = 1000000000ull / static_cast<uint64_t>(refreshHz());
  uint64_t now = displayClockNs();
  // The blank is the first sixteenth of each period, about 1.04 ms of 16.67 ms at 60 Hz.
  bool blank = now % period < period / 16;
  // The display scans its front buffer out once a period.
  if (blank && now / period != lastBlankPeriod_) {
    // Storing the period's number keeps a program that polls in a tight loop from presenting more
    // than once per blank.
    lastBlankPeriod_ = now / period;
    showPrimary();
  }
  return blank;
}

// --- presentation ------------------------------------------------------------

void DisplayDevice::showPrimary() {
  if (primary_ == nullptr) return;
  Surface& p = *primary_;
  const SurfaceFormat& format = p.format();
  int bytes = format.bytesPerPixel();
  // Starts zeroed, so an 8-bit primary without a palette shows black. Entries are packed as
  // 0xRRGGBB: red 255, green 128, blue 0 gives 0xFF8000.
  std::array<uint32_t, 256> colors{};
  if (format.bitsPerPixel == 8 && p.palette() != nullptr) {
    for (int i = 0; i < 256; ++i) {
      const PaletteEntry& e = p.palette()->entry(i);
      colors[static_cast<size_t>(i)] =
          static_cast<uint32_t>(e.red) << 16 | static_cast<uint32_t>(e.green) << 8 | e.blue;
    }
  }
  FrameView frame;
  frame.bitsPerPixel = format.bitsPerPixel;
  frame.redMask = format.redMask;
  frame.greenMask = format.greenMask;
  frame.blueMask = format.blueMask;
  frame.palette = colors.data();

  Rect area{0, 0, p.width(), p.height()};
  // In a set mode the whole primary is shown, otherwise only the window's client area; without a
  // usable window nothing is presented.
  if (!modeSet_ && !windowClientOnDesktop(window_, &area)) return;
  if (area.empty()) return;
  Rect inside = intersect(area, Rect{0, 0, p.width(), p.height()});
  frame.width = area.width();
  frame.height = area.height();
  int owedPitch = 0;
  const uint8_t* owed = p.owedRowsOf(area, &owedPitch);
  if (owed != nullptr) {
    // The frame still lies where it was drawn, in a block handed over to be
    // shown, which nobody writes before the next frame is handed over.
    frame.pitch = owedPitch;
    frame.pixels = owed;
  } else if (inside == area) {
    frame.pitch = p.pitch();
    // Points at the client area's first pixel inside the primary, while the pitch stays that of
    // the full primary row.
    frame.pixels = p.rowPointer(area.top) + static_cast<size_t>(area.left) * static_cast<size_t>(bytes);
  } else {
    // A window partly off the desktop: what lies outside shows black.
    frame.pitch = area.width() * bytes;
    frameScratch_.assign(static_cast<size_t>(frame.pitch) * static_cast<size_t>(area.height()), 0);
    if (!inside.empty()) {
      for (int y = inside.top; y < inside.bottom; ++y) {
        // Rows land shifted by the part that is cut off: with area.left at -20 and inside.left at
        // 0, each row starts 20 pixels into the scratch row.
        std::memcpy(frameScratch_.data() + static_cast<size_t>(y - area.top) * static_cast<size_t>(frame.pitch) +
                        static_cast<size_t>(inside.left - area.left) * static_cast<size_t>(bytes),
                    p.rowPointer(y) + static_cast<size_t>(inside.left) * static_cast<size_t>(bytes),
                    static_cast<size_t>(inside.width()) * static_cast<size_t>(bytes));
      }
    }
    frame.pixels = frameScratch_.data();
  }
  host().presentFrame(frame);
  // The primary's own pixels may be drawn on at once: the display must have
  // read them first.
  if (owed == nullptr) host().awaitFrameReads();
}

}  // namespace platform
