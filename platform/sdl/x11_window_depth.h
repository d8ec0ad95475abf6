// The depth of an SDL window shown on X11: how many bits a pixel its
// visual has, which SDL's own pixel format does not always tell (SDL names
// no format for an 8-bit visual).
#pragma once

struct SDL_Window;

namespace platform::x11 {

// Bits a pixel of the window's visual; 0 when the window is not on X11 or
// the server does not answer.
int windowDepth(SDL_Window* window);

}  // namespace platform::x11
