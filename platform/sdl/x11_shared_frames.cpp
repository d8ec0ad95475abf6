// Frames put on an X11 window from shared memory (see x11_shared_frames.h).
#include "platform/sdl/x11_shared_frames.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/Xlib-xcb.h>
#include <xcb/shm.h>
#include <xcb/xcbext.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

#include "platform/sdl/x11_window_watch.h"

namespace platform::x11 {

namespace {

// A shared segment, and the image header that shows it whole as rows of
// the window's pixels.
struct Segment {
  XShmSegmentInfo info{};
  size_t bytes = 0;
  Display* display = nullptr;  // null once the connection is closed
  XImage* image = nullptr;
  Visual* imageVisual = nullptr;
  int imageDepth = 0;
};

std::vector<Segment*> g_segments;

// The window frames were last put on, with its drawing context.
struct Target {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
};
Target g_target;

// The request sent right after the last put: the server answers requests
// in order, so its answer means the server is done with every put before
// it.  (The put's own completion event would come among the events that
// SDL takes from Xlib's queue, where it could be taken before it is seen.)
struct PutMarker {
  xcb_connection_t* connection = nullptr;  // null: no put waits for its answer
  unsigned int sequence = 0;
};
PutMarker g_lastPut;

void forgetLastPut() {
  if (g_lastPut.connection != nullptr) xcb_discard_reply(g_lastPut.connection, g_lastPut.sequence);
  g_lastPut = PutMarker{};
}

int64_t monotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A refused attachment is noted, not fatal; other errors go on to the
// handler that was there before.
int g_shmOpcode = 0;
bool g_attachRefused = false;
XErrorHandler g_outerHandler = nullptr;

int OnAttachError(Display* display, XErrorEvent* error) {
  if (error->request_code == g_shmOpcode) {
    g_attachRefused = true;
    return 0;
  }
  return g_outerHandler != nullptr ? g_outerHandler(display, error) : 0;
}

bool windowOnX11(SDL_Window* window, Display** display, Window* id) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *id = info.info.x11.window;
  return true;
}

void dropImage(Segment* s) {
  if (s->image == nullptr) return;
  s->image->data = nullptr;  // the pixels are the segment's, not the image's
  XDestroyImage(s->image);
  s->image = nullptr;
}

void releaseSegment(Segment* s) {
  dropImage(s);
  // A display that is cut off has let go of its side already.
  if (s->display != nullptr && !displayLost()) XShmDetach(s->display, &s->info);
  shmdt(s->info.shmaddr);
  g_segments.erase(std::remove(g_segments.begin(), g_segments.end(), s), g_segments.end());
  delete s;
}

// The segment that holds all of `frame`'s rows, with the frame's offset in it.
Segment* segmentHolding(const FrameView& frame, size_t* offset) {
  const size_t rowBytes = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.bitsPerPixel / 8);
  const size_t span = static_cast<size_t>(frame.height - 1) * static_cast<size_t>(frame.pitch) + rowBytes;
  const auto at = reinterpret_cast<uintptr_t>(frame.pixels);
  for (Segment* s : g_segments) {
    const auto base = reinterpret_cast<uintptr_t>(s->info.shmaddr);
    if (at < base || at - base > s->bytes || s->bytes - (at - base) < span) continue;
    *offset = at - base;
    return s;
  }
  return nullptr;
}

bool targetWindow(Display* display, Window id) {
  if (g_target.display == display && g_target.window == id) return true;
  if (g_target.gc != nullptr && g_target.display == display) XFreeGC(display, g_target.gc);
  g_target = Target{};
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, id, &attributes) == 0) return false;
  g_target = Target{display, id, XCreateGC(display, id, 0, nullptr), attributes.visual, attributes.depth};
  return g_target.gc != nullptr;
}

}  // namespace

std::shared_ptr<uint8_t> sharedFrameMemory(SDL_Window* window, size_t bytes) {
  Display* display = nullptr;
  Window id = 0;
  if (bytes == 0 || !windowOnX11(window, &display, &id) || !XShmQueryExtension(display)) return nullptr;
  int firstEvent = 0, firstError = 0;
  if (!XQueryExtension(display, "MIT-SHM", &g_shmOpcode, &firstEvent, &firstError)) return nullptr;
  const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shmid < 0) return nullptr;
  void* at = shmat(shmid, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  auto* s = new Segment;
  s->bytes = bytes;
  s->info.shmid = shmid;
  s->info.shmaddr = static_cast<char*>(at);
  s->info.readOnly = True;
  g_attachRefused = false;
  g_outerHandler = XSetErrorHandler(&OnAttachError);
  const bool sent = XShmAttach(display, &s->info) != 0;
  XSync(display, False);
  XSetErrorHandler(g_outerHandler);
  // The segment goes once both sides have let go of it.
  shmctl(shmid, IPC_RMID, nullptr);
  if (!sent || g_attachRefused) {
    shmdt(at);
    delete s;
    return nullptr;
  }
  s->display = display;
  g_segments.push_back(s);
  return std::shared_ptr<uint8_t>(static_cast<uint8_t*>(at), [s](uint8_t*) { releaseSegment(s); });
}

bool putSharedFrame(SDL_Window* window, const FrameView& frame) {
  if (g_segments.empty() || frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return false;
  // Colours of 15 bits and more only, in pixels as the display reads them.
  if (frame.bitsPerPixel < 15) return false;
  const int bytes = frame.bitsPerPixel / 8;
  if (frame.pitch <= 0 || frame.pitch % bytes != 0) return false;
  size_t offset = 0;
  Segment* s = segmentHolding(frame, &offset);
  if (s == nullptr || s->display == nullptr) return false;
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  if (width != frame.width || height != frame.height) return false;
  Display* display = nullptr;
  Window id = 0;
  if (!windowOnX11(window, &display, &id) || display != s->display || !targetWindow(display, id)) return false;
  const Visual* visual = g_target.visual;
  if (visual->red_mask != frame.redMask || visual->green_mask != frame.greenMask ||
      visual->blue_mask != frame.blueMask || ImageByteOrder(display) != LSBFirst ||
      std::endian::native != std::endian::little) {
    return false;
  }
  // A visual's bits beyond its colours are its alpha, which a compositing
  // manager blends the window by: the frame's would be put as they are, so
  // such a window takes its frames through SDL, which makes them opaque.
  if (std::popcount(visual->red_mask | visual->green_mask | visual->blue_mask) != g_target.depth) return false;
  // The whole segment as one image whose rows are the frame's rows.
  const size_t rows = s->bytes / static_cast<size_t>(frame.pitch);
  if (rows > 32767 || frame.pitch / bytes > 32767) return false;
  if (s->image == nullptr || s->imageVisual != g_target.visual || s->imageDepth != g_target.depth ||
      s->image->bytes_per_line != frame.pitch || static_cast<size_t>(s->image->height) != rows) {
    dropImage(s);
    s->image =
        XShmCreateImage(display, g_target.visual, static_cast<unsigned>(g_target.depth), ZPixmap, s->info.shmaddr,
                        &s->info, static_cast<unsigned>(frame.pitch / bytes), static_cast<unsigned>(rows));
    s->imageVisual = g_target.visual;
    s->imageDepth = g_target.depth;
  }
  XImage* image = s->image;
  if (image == nullptr || image->bits_per_pixel != frame.bitsPerPixel || image->bytes_per_line != frame.pitch) {
    return false;
  }
  const int sourceX = static_cast<int>(offset % static_cast<size_t>(frame.pitch)) / bytes;
  const int sourceY = static_cast<int>(offset / static_cast<size_t>(frame.pitch));
  if (sourceX + frame.width > image->width || sourceY + frame.height > image->height) return false;
  // Sent on the connection's XCB side and flushed there: Xlib would keep
  // the put as a request still owed an answer (none ever comes), and read
  // the connection once more for it at each flush and each look for events.
  // The server reads the pixels when it takes the request.
  xcb_connection_t* connection = XGetXCBConnection(display);
  xcb_shm_put_image(connection, static_cast<xcb_drawable_t>(id),
                    static_cast<xcb_gcontext_t>(XGContextFromGC(g_target.gc)), static_cast<uint16_t>(image->width),
                    static_cast<uint16_t>(image->height), static_cast<uint16_t>(sourceX),
                    static_cast<uint16_t>(sourceY), static_cast<uint16_t>(frame.width),
                    static_cast<uint16_t>(frame.height), 0, 0, static_cast<uint8_t>(g_target.depth),
                    XCB_IMAGE_FORMAT_Z_PIXMAP, 0, static_cast<xcb_shm_seg_t>(s->info.shmseg), 0);
  // The marker's answer covers the puts before this one too.
  forgetLastPut();
  g_lastPut = PutMarker{connection, xcb_get_input_focus(connection).sequence};
  xcb_flush(connection);
  return true;
}

void awaitPutFrames() {
  const PutMarker put = g_lastPut;
  g_lastPut = PutMarker{};
  if (put.connection == nullptr) return;
  // Without a connection there is no server left to read the memory.
  if (displayLost() || xcb_connection_has_error(put.connection)) return;
  constexpr int64_t kLongestWaitMs = 1000;
  const int64_t deadline = monotonicMs() + kLongestWaitMs;
  for (;;) {
    void* answer = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Takes what the connection holds without waiting; 1 once the answer
    // (or the connection's end) is there.
    if (xcb_poll_for_reply(put.connection, put.sequence, &answer, &error) != 0) {
      std::free(answer);
      std::free(error);
      return;
    }
    const int64_t left = deadline - monotonicMs();
    if (left <= 0) {
      xcb_discard_reply(put.connection, put.sequence);
      return;
    }
    pollfd readable{xcb_get_file_descriptor(put.connection), POLLIN, 0};
    poll(&readable, 1, static_cast<int>(left));
  }
}

void forgetSharedFrames() {
  forgetLastPut();
  for (Segment* s : g_segments) {
    dropImage(s);
    s->display = nullptr;
  }
  // Xlib keeps a record of the drawing context that closing the connection
  // does not free.
  if (g_target.gc != nullptr) XFreeGC(g_target.display, g_target.gc);
  g_target = Target{};
}

}  // namespace platform::x11
