// Letting errors about a vanished X11 window pass (see x11_window_watch.h).
#include "platform/sdl/x11_window_watch.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform::x11 {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

ErrorHandler g_previous = nullptr;
bool g_installed = false;
Window g_window = 0;
bool g_gone = false;

int OnError(Display* display, XErrorEvent* error) {
  const bool aboutAWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
  // Once the window is gone, requests about its children and its drawing
  // fail as well.
  if (aboutAWindow && g_window != 0 && (error->resourceid == g_window || g_gone)) {
    g_gone = true;
    return 0;
  }
  return g_previous != nullptr ? g_previous(display, error) : 0;
}

}  // namespace

void watchWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  if (info.info.x11.window != g_window) {
    g_window = info.info.x11.window;
    g_gone = false;
  }
  if (!g_installed) {
    // SDL's own handler, which ends the program, stays behind ours for
    // every other error.
    g_previous = XSetErrorHandler(&OnError);
    g_installed = true;
  }
}

void forgetWindow() {
  // A vanished window's last requests may still report their errors.
  if (!g_gone) g_window = 0;
}

bool windowGone() { return g_window != 0 && g_gone; }

}  // namespace platform::x11
