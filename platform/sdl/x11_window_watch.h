// The host window on an X11 display taken away by another client: destroyed
// (a window manager's "destroy", a tool such as xdotool) or with the whole
// connection cut (xkill, a window manager's "kill", the server going away).
// Xlib would end the program at the first request that names a vanished
// window, and at once, with status 1, when the connection breaks.  Errors
// about the watched window are let pass instead and mark it gone, and a
// broken connection marks it gone too (the server destroys a cut client's
// windows), so that the host can close the program as it closes for a
// closed window.  Errors about another client's window that is gone (a
// window manager's frame, destroyed as the window leaves it) are let pass
// too; other errors go on to the handler that was there before.
#pragma once

struct SDL_Window;

namespace platform::x11 {

// Watches the SDL window when SDL shows it on X11 (nothing otherwise);
// its error handlers are put in front of those installed meanwhile.
void watchWindow(SDL_Window* window);
// Stops watching (the window is closed by the program itself).
void forgetWindow();
// True once a request about the watched window failed because it is gone,
// or once the connection to its display broke.
bool windowGone();
// True once the connection to the display broke: from then on nothing may
// be asked of the display (a request made through Xlib after the break
// can crash the program).
bool displayLost();

}  // namespace platform::x11
