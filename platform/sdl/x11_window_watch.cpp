// Letting errors about a vanished X11 window, and the loss of the display
// connection, pass (see x11_window_watch.h).
#include "platform/sdl/x11_window_watch.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>

namespace platform::x11 {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

ErrorHandler g_previous = nullptr;
Window g_window = 0;
bool g_gone = false;
bool g_connectionLost = false;
// The watched window's display, whose connection loss does not end the
// program, and the ids its connection gives the resources it makes: those
// whose bits outside the mask are the base.
Display* g_display = nullptr;
XID g_ownIdBase = 0;
XID g_ownIdMask = 0;

// (None, 0, names no one's window.)
bool madeByAnotherClient(XID id) { return id != 0 && g_ownIdMask != 0 && (id & ~g_ownIdMask) != g_ownIdBase; }

int OnError(Display* display, XErrorEvent* error) {
  const bool aboutAWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
  // Once the window is gone, requests about its children and its drawing
  // fail as well.
  if (aboutAWindow && g_window != 0 && (error->resourceid == g_window || g_gone)) {
    g_gone = true;
    return 0;
  }
  // Another client's window, named by an event or a reply (a window
  // manager's frame around the window), may be destroyed before a request
  // about it arrives: it is gone, and the program goes on.
  if (aboutAWindow && display == g_display && madeByAnotherClient(error->resourceid)) return 0;
  return g_previous != nullptr ? g_previous(display, error) : 0;
}

// Xlib's own handler would report the broken connection and end the
// process; the loss is noted instead.  Xlib then marks the display dead.
int OnConnectionLost(Display* display) {
  if (display == g_display) g_connectionLost = true;
  return 0;
}

// Called after the handler above; returning lets the program go on.
void OnConnectionLostExit(Display*, void*) { g_connectionLost = true; }

}  // namespace

void watchWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  if (info.info.x11.window != g_window) {
    g_window = info.info.x11.window;
    g_gone = false;
  }
  // SDL's own handler, which ends the program, stays behind ours for every
  // other error.  Installed at each call: SDL's video, when it ends, puts
  // back the handler it found, and may start anew.
  if (const ErrorHandler current = XSetErrorHandler(&OnError); current != &OnError) g_previous = current;
  // Replaces SDL's handler or Xlib's, both of which end the program.
  XSetIOErrorHandler(&OnConnectionLost);
  // Set and read at each call: a display opened anew may take a closed
  // one's address.
  g_display = info.info.x11.display;
  XSetIOErrorExitHandler(g_display, &OnConnectionLostExit, nullptr);
  const xcb_setup_t* setup = xcb_get_setup(XGetXCBConnection(g_display));
  g_ownIdBase = setup != nullptr ? setup->resource_id_base : 0;
  g_ownIdMask = setup != nullptr ? setup->resource_id_mask : 0;
}

void forgetWindow() {
  // A vanished window's last requests may still report their errors.
  if (!g_gone) g_window = 0;
}

bool windowGone() { return g_connectionLost || (g_window != 0 && g_gone); }

bool displayLost() { return g_connectionLost; }

}  // namespace platform::x11
