// The host window on an X11 display destroyed by another client (a window
// manager's "destroy", a tool such as xdotool): Xlib would end the program
// at the first request that names the vanished window.  Errors about the
// watched window are let pass instead and mark it gone, so that the host
// can close the program as it closes for a closed window.
#pragma once

struct SDL_Window;

namespace platform::x11 {

// Watches the SDL window when SDL shows it on X11 (nothing otherwise);
// the error handler is installed at the first call.
void watchWindow(SDL_Window* window);
// Stops watching (the window is closed by the program itself).
void forgetWindow();
// True once a request about the watched window failed because it is gone.
bool windowGone();

}  // namespace platform::x11
