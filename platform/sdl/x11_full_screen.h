// Full screen on an X11 desktop without a window manager that takes windows
// to full screen.  SDL asks the window manager for it (the _NET_WM_STATE
// full-screen state); with none running nobody answers, and the window keeps
// its size and place while SDL draws as if it covered the desktop.  The
// window then covers the desktop itself.
#pragma once

struct SDL_Window;

namespace platform::x11 {

// Whether a window manager runs that takes windows to full screen when
// asked: one redirecting the desktop's windows and naming the full-screen
// state among those it supports.  False when SDL does not show the window
// on X11.
bool managerTakesFullScreen(SDL_Window* window);
// Moves and sizes the window (its own area, without any frame) to the
// rectangle and raises it, at once and without a window manager's say.
void placeWindow(SDL_Window* window, int x, int y, int width, int height);

}  // namespace platform::x11
