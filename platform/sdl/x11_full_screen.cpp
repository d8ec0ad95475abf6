// Full screen without a window manager's help (see x11_full_screen.h).
#include "platform/sdl/x11_full_screen.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::x11 {

namespace {

bool x11Window(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

// Whether the root window's _NET_SUPPORTED list names the atom.
bool supported(Display* display, Window root, Atom wanted) {
  const Atom list = XInternAtom(display, "_NET_SUPPORTED", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, root, list, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data) !=
      Success) {
    return false;
  }
  bool found = false;
  if (data != nullptr && type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
  }
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace

bool managerTakesFullScreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11Window(window, info)) return false;
  Display* display = info.info.x11.display;
  const Window root = DefaultRootWindow(display);
  // A window manager redirects the requests that map and place the root's
  // children; the list of states it supports may outlive it on the root.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, root, &attributes) == 0 ||
      (attributes.all_event_masks & SubstructureRedirectMask) == 0) {
    return false;
  }
  return supported(display, root, XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
}

void placeWindow(SDL_Window* window, int x, int y, int width, int height) {
  SDL_SysWMinfo info;
  if (!x11Window(window, info) || width <= 0 || height <= 0) return;
  Display* display = info.info.x11.display;
  XMoveResizeWindow(display, info.info.x11.window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XRaiseWindow(display, info.info.x11.window);
  XFlush(display);
}

}  // namespace platform::x11
