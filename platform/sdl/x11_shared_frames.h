// Frames shown on an X11 window straight from memory the X server shares
// with the program: the surface that frames come from lives in a shared
// segment, and showing a frame is one request naming the part of it to put
// on the window, with no copy into a window framebuffer.  The server reads
// the pixels when it comes to the request, which may be after the program
// has gone on: the program waits for it only before it draws over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/host.h"

struct SDL_Window;

namespace platform::x11 {

// Shared memory of `bytes` bytes attached to the display of `window`; null
// when the window is not on X11, the display lacks shared memory or refuses
// the segment.
std::shared_ptr<uint8_t> sharedFrameMemory(SDL_Window* window, size_t bytes);

// Puts `frame` onto the whole of `window` when its pixels lie in shared
// memory and are laid out as the window's; false (nothing sent) otherwise.
bool putSharedFrame(SDL_Window* window, const FrameView& frame);

// Returns once the server is done with every frame put so far, or has gone
// a second without answering (the frame may then show drawn over rather
// than the program stall).
void awaitPutFrames();

// The display connection is about to close: segments still held are
// detached with it, not by a request on it.
void forgetSharedFrames();

}  // namespace platform::x11
