// A look at an X11 display's default screen (see x11_desktop_look.h).
#include "platform/sdl/x11_desktop_look.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

namespace platform::x11 {

namespace {

// Counts the colour bits of all three masks together: 10 bits a channel give 30, 8 give 24, and
// 5-6-5 gives 16.
int channelBits(const Visual* v) { return std::popcount(v->red_mask | v->green_mask | v->blue_mask); }

// The visual of depth 24 (no alpha bits) before one of depth 32.
unsigned long eightBitVisualOf(Display* display, int screen) {
  XVisualInfo wanted{};
  wanted.screen = screen;
  wanted.c_class = TrueColor;
  wanted.red_mask = 0xFF0000;
  wanted.green_mask = 0xFF00;
  wanted.blue_mask = 0xFF;
  const long mask = VisualScreenMask | VisualClassMask | VisualRedMaskMask | VisualGreenMaskMask | VisualBlueMaskMask;
  int count = 0;
  XVisualInfo* found = XGetVisualInfo(display, mask, &wanted, &count);
  unsigned long id = 0;
  int depth = 0;
  for (int i = 0; i < count; ++i) {
    // The strict comparison lets depth 24 replace a 32 found earlier, never the reverse, and keeps
    // the first of equal depth.
    if ((found[i].depth == 24 || found[i].depth == 32) && (id == 0 || found[i].depth < depth)) {
      id = found[i].visualid;
      depth = found[i].depth;
    }
  }
  // With no match the list is null and count 0, so the loop is skipped and id stays 0.
  if (found != nullptr) XFree(found);
  return id;
}

}  // namespace

DesktopLook::DesktopLook() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return;
  const int screen = DefaultScreen(display_);
  const Visual* visual = DefaultVisual(display_, screen);
  // Xlib gives the colour masks a meaning only for these two classes, so the count below needs one
  // of them.
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) return;
  if (channelBits(visual) > 24) eightBitVisual_ = eightBitVisualOf(display_, screen);
}

DesktopLook::~DesktopLook() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

}  // namespace platform::x11
