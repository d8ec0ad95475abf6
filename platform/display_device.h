// The display device: the object a renderer opens the screen with.  It owns
// the display that surfaces are made on and adds the display modes with
// their cooperative levels, the primary surface with a flip chain of back
// buffers, clippers bound to a window, the copies and colour fills that the
// screen takes, a vertical blank simulated at the display's refresh rate,
// and the device's identity and video-memory reports.
//
// Window mode: the primary surface stands for the desktop (its size and
// format); what lands in the window's client rectangle of it is presented
// through the host.  Full screen: a display mode set here never changes the
// real display; the host shows the full-screen primary scaled to the
// desktop, and restoring the mode returns to the window.  After every mode
// set or restore the device posts the display-change message (bits in
// wparam, width and height packed in lparam) to the cooperative window.
//
// Faults: "ddraw.create" (the device cannot be opened),
// "display.cooperativeLevel", "display.setMode", "display.createClipper",
// "display.flip", "display.blt".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/fault.h"
#include "platform/geometry.h"
#include "platform/host.h"
#include "platform/messages.h"
#include "platform/surface.h"

namespace platform {

enum class DisplayResult {
  Ok,
  Refused,        // a mode the display does not offer, a level without a window
  NotExclusive,   // a mode set or flip chain asked without exclusive full screen
  AlreadyExists,  // a second primary surface
  InvalidParams,
  InvalidRect,  // a rectangle outside a surface, or of another size than its source
  CannotClip,   // a fast copy into a surface with a clipper
  Busy,         // a surface of the copy is locked
  Lost,
  Unsupported,  // overlays: the device has none
  OutOfVideoMemory,
  Failed,  // an injected failure
};

enum class Cooperation {
  Normal,               // a window on the desktop
  ExclusiveFullScreen,  // the program owns the display and may set its mode
};

struct DeviceIdentifier {
  std::string driver;
  std::string description;
  uint32_t versionHigh = 0;  // two 16-bit parts, most significant first
  uint32_t versionLow = 0;
};

// Clips copies into the primary surface to the client area of a window.
class Clipper {
 public:
  // Null when refused; else a count of 1.
  static Clipper* create();
  int addRef();
  int release();  // destroyed at 0; returns the count left

  void setWindow(WindowHandle window) { window_ = window; }
  WindowHandle window() const { return window_; }
  // The window's client area in desktop coordinates; false without a window.
  bool clipRect(Rect* out) const;

 private:
  Clipper() = default;
  ~Clipper() = default;
  int refs_ = 1;
  WindowHandle window_ = kNoWindow;
};

// The display result of a surface operation's result.
inline DisplayResult fromSurface(SurfaceResult r) {
  switch (r) {
    case SurfaceResult::Ok:
      return DisplayResult::Ok;
    case SurfaceResult::Lost:
      return DisplayResult::Lost;
    case SurfaceResult::OutOfVideoMemory:
      return DisplayResult::OutOfVideoMemory;
    case SurfaceResult::InvalidRect:
      return DisplayResult::InvalidRect;
    case SurfaceResult::AlreadyLocked:
      return DisplayResult::Busy;
    case SurfaceResult::Failed:
      return DisplayResult::Failed;
    default:
      return DisplayResult::InvalidParams;
  }
}

class DisplayDevice {
 public:
  // Null when the device cannot be opened.
  static std::unique_ptr<DisplayDevice> create();
  // Restores a mode that was set and lets go of the primary chain.
  ~DisplayDevice();
  DisplayDevice(const DisplayDevice&) = delete;
  DisplayDevice& operator=(const DisplayDevice&) = delete;

  // The display surfaces are made on (its screen format follows the mode).
  Display& display() { return *display_; }

  DeviceIdentifier identifier() const;
  size_t totalVideoMemory() { return display_->videoMemory().budget(); }
  size_t freeVideoMemory() { return display_->videoMemory().available(); }

  // --- modes ---------------------------------------------------------------
  DisplayResult setCooperativeLevel(WindowHandle window, Cooperation level);
  Cooperation cooperation() const { return cooperation_; }
  // Needs exclusive full screen.  A refresh of 0 lets the display choose.
  DisplayResult setDisplayMode(int width, int height, int bits, int refreshHz);
  // Whether the display offers the mode, so that setDisplayMode would take
  // it; asked of nothing but the display, whatever the cooperative level.
  bool offersDisplayMode(int width, int height, int bits, int refreshHz) const;
  // Back to the desktop's mode; nothing happens when no mode was set.
  DisplayResult restoreDisplayMode();
  // The mode in force (the desktop's when none was set) and its pixel format.
  DisplayModeInfo currentMode() const;
  SurfaceFormat currentFormat() const;
  // The refresh rate the vertical blank follows.
  int refreshHz() const;

  // --- primary surface -----------------------------------------------------
  // The primary with `backBuffers` (0 to 2; more than 0 needs exclusive full
  // screen) back buffers chained to it; *out holds one reference.  `caps`
  // adds surface caps such as RenderTarget.
  DisplayResult createPrimary(int backBuffers, uint32_t caps, Surface** out);
  // The first back buffer of the chain with one more reference, or null.
  Surface* attachedBackBuffer();
  // Number of back buffers in the chain.
  int backBufferCount() const { return static_cast<int>(chain_.size()); }
  // Moves the chain on: the front shows the first back buffer's pixels, each
  // back buffer takes the next one's, the last takes the old front's.
  DisplayResult flip();
  // Lets go of the device's hold on the primary and its chain (the caller
  // releases its own references).
  void forgetPrimary();
  Surface* primary() const { return primary_; }
  // Hands what the primary surface shows to the host now, as after a copy
  // into it (for a 3D device that drew into the primary).
  void presentPrimary() { showPrimary(); }

  // Surfaces of another kind: the device offers no overlay.
  DisplayResult createOverlay(int width, int height, const SurfaceFormat& format, Surface** out);

  // --- clippers and copies -------------------------------------------------
  // Only the primary surface takes a clipper; null takes it off.
  DisplayResult setClipper(Surface* surface, Clipper* clipper);
  Clipper* clipperOf(const Surface* surface) const {
    return surface != nullptr && surface == primary_ ? primaryClipper_ : nullptr;
  }
  // Same-size copy of `sourceRect` to (x, y); refuses a destination with a
  // clipper and a rectangle that does not fit.
  // (Inline: a small sprite's copy is mostly checks.)
  __attribute__((always_inline)) DisplayResult bltFast(Surface& dest, int x, int y, Surface& source,
                                                       const Rect& sourceRect, bool useSourceKey) {
    if (clipperOf(&dest) != nullptr) [[unlikely]]
      return DisplayResult::CannotClip;
    if (fault::fails("display.blt")) [[unlikely]]
      return DisplayResult::Failed;
    if (dest.locked() || source.locked()) [[unlikely]]
      return DisplayResult::Busy;
    DisplayResult r = fromSurface(dest.copyFrom(x, y, source, sourceRect, useSourceKey));
    if (r == DisplayResult::Ok && &dest == primary_) showPrimary();
    return r;
  }
  // Same-size copy of `sourceRect` (null = the whole source) into `destRect`
  // (null = the whole destination); with a clipper on the destination the
  // copy is cut to the clipper window's client area and to the surface.
  DisplayResult blt(Surface& dest, const Rect* destRect, Surface& source, const Rect* sourceRect);
  // Colour fill of `rect` (null = the whole surface), clipped like `blt`.
  DisplayResult fill(Surface& dest, const Rect* rect, uint32_t value) { return fill(dest, rect, value, false); }
  // A fill that clears for a frame's draws (see Surface::clear).
  DisplayResult clear(Surface& dest, const Rect* rect, uint32_t value) { return fill(dest, rect, value, true); }

  // --- vertical blank ------------------------------------------------------
  // Returns at the start of the next vertical blank.
  void waitForVerticalBlank();
  // True only in a short window at the start of each refresh period.
  bool inVerticalBlank();

 private:
  DisplayDevice();
  // Hands what the screen shows to the host: the whole primary in full
  // screen, the cooperative window's client area of it otherwise.
  void showPrimary();
  // Shows the whole of `source`, copied to `dest` in the primary, straight
  // from memory the host reads, leaving the primary to take the pixels only
  // when it is next read or written; false (nothing done) where that cannot
  // be done and the copy must be made now.
  bool showWithoutCopy(const Rect& dest, Surface& source, const Rect& sourceRect);
  DisplayResult fill(Surface& dest, const Rect* rect, uint32_t value, bool asClear);
  void postDisplayChange();
  void dropChain();
  bool clippedDestination(Surface& dest, Rect* destRect, Rect* sourceRect) const;

  std::unique_ptr<Display> display_;
  Cooperation cooperation_ = Cooperation::Normal;
  WindowHandle window_ = kNoWindow;
  bool modeSet_ = false;
  DisplayModeInfo mode_;
  Surface* primary_ = nullptr;         // the device's own reference
  std::vector<Surface*> chain_;        // back buffers, the device's references
  Clipper* primaryClipper_ = nullptr;  // one reference while attached
  uint64_t lastBlankPeriod_ = 0;
  std::vector<uint8_t> frameScratch_;
  bool frameBlocksRefused_ = false;  // the host gave no shared memory for frames
};

// Nanoseconds of the layer clock (real or manual).
uint64_t displayClockNs();

}  // namespace platform
