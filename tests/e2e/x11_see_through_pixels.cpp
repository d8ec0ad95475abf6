// Counts the pixels of an X11 window that a compositing manager would not
// show opaque: those whose bits beyond the visual's colours (its alpha, on a
// 32-bit visual) are not all set.  A visual without such bits has none.
// Usage: x11_see_through_pixels <window id>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <window id>\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return 1;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return 1;
  const Visual* v = attributes.visual;
  const unsigned long depthBits = attributes.depth >= 32 ? 0xFFFFFFFFul : (1ul << attributes.depth) - 1;
  const unsigned long alpha = depthBits & ~(v->red_mask | v->green_mask | v->blue_mask);
  long count = 0;
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      if ((XGetPixel(image, x, y) & alpha) != alpha) ++count;
    }
  }
  std::printf("%ld\n", count);
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
