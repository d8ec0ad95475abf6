// A look at the default screen of the X11 display that DISPLAY names, over
// a connection of its own beside SDL's: on a desktop of more than 8 bits a
// colour channel (30-bit colour, whose default visual SDL names no pixel
// format for), a visual of 8 bits a channel that SDL can draw into.
#pragma once

struct _XDisplay;

namespace platform::x11 {

class DesktopLook {
 public:
  // The connection stays open as long as the object: an X server may reset
  // itself when its last client leaves, and refuse connections meanwhile,
  // so it is held while SDL lets go of the display and connects again.
  DesktopLook();
  ~DesktopLook();
  DesktopLook(const DesktopLook&) = delete;
  DesktopLook& operator=(const DesktopLook&) = delete;

  // A TrueColor visual of the default screen with red, green and blue of 8
  // bits at 0xFF0000, 0xFF00 and 0xFF, when the default visual has wider
  // channels; 0 when it has not, when the display offers none, or when no
  // X11 display answered.
  unsigned long eightBitVisual() const { return eightBitVisual_; }

 private:
  _XDisplay* display_ = nullptr;
  unsigned long eightBitVisual_ = 0;
};

}  // namespace platform::x11
