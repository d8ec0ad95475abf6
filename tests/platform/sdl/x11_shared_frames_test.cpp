// Frames the SDL host shows from shared memory on a real X server (a
// private Xvfb; without Xvfb the test is skipped): the server reads a
// frame's block when it comes to the put, so the host must not let the
// block be drawn over before the server has finished with it.  The test
// holds the server for a connection of its own (a server grab) while the
// program puts a frame, so that the server comes to the put only later, and
// reads the window back over that connection.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_host.h"
#include "virtual_display.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int kWidth = 71;
constexpr int kHeight = 43;
constexpr int kPitch = kWidth * 4;
constexpr size_t kBlockBytes = size_t{kPitch} * kHeight;

// The server serves `display` alone from construction until `release`, or
// until `holdMs` milliseconds have passed: requests of the program's
// connection wait in the server meanwhile.  Only the holding thread uses
// `display` until released.
class ServerGrab {
 public:
  ServerGrab(Display* display, int holdMs) : display_(display) {
    XGrabServer(display_);
    XSync(display_, False);
    if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this, holdMs] {
      pollfd woken{wake_[0], POLLIN, 0};
      poll(&woken, 1, holdMs);
      XUngrabServer(display_);
      XSync(display_, False);
    });
  }
  ~ServerGrab() { release(); }
  ServerGrab(const ServerGrab&) = delete;
  ServerGrab& operator=(const ServerGrab&) = delete;
  void release() {
    if (!thread_.joinable()) return;
    // Should the wake-up not be written, the grab lets go once its time is up.
    const char wake = 1;
    [[maybe_unused]] const ssize_t written = wake_[1] >= 0 ? write(wake_[1], &wake, 1) : -1;
    thread_.join();
    for (int fd : wake_) {
      if (fd >= 0) close(fd);
    }
  }

 private:
  Display* display_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

class X11SharedFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xvfb = testsupport::FindOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is missing (Debian package xvfb)";
    server_ = std::make_unique<testsupport::VirtualDisplay>(xvfb);
    ASSERT_FALSE(server_->name().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server_->name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    reader_ = XOpenDisplay(server_->name().c_str());
    ASSERT_NE(reader_, nullptr);
  }
  void TearDown() override {
    if (reader_ != nullptr) XCloseDisplay(reader_);
    server_.reset();
  }

  // The program's window: the one child of the root of the frames' size.
  Window FindWindow() {
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(reader_, DefaultRootWindow(reader_), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(reader_, children[i], &a) != 0 && a.width == kWidth && a.height == kHeight &&
          a.map_state == IsViewable) {
        found = children[i];
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // The first pixel of the window that is not `colour`, as "x,y: 0xRRGGBB";
  // empty when the window shows `colour` throughout.
  std::string Differing(Window window, uint32_t colour) {
    XImage* image = XGetImage(reader_, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (image == nullptr) return "no image";
    std::string found;
    for (int y = 0; y < kHeight && found.empty(); ++y) {
      for (int x = 0; x < kWidth && found.empty(); ++x) {
        const auto pixel = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
        if (pixel != colour) {
          char text[64];
          std::snprintf(text, sizeof text, "%d,%d: 0x%06X, not 0x%06X", x, y, pixel, colour);
          found = text;
        }
      }
    }
    XDestroyImage(image);
    return found;
  }

  std::unique_ptr<testsupport::VirtualDisplay> server_;
  Display* reader_ = nullptr;
};

platform::FrameView FrameIn(const uint8_t* block) {
  platform::FrameView f;
  f.width = kWidth;
  f.height = kHeight;
  f.pitch = kPitch;
  f.pixels = block;
  f.bitsPerPixel = 32;
  f.redMask = 0xFF0000;
  f.greenMask = 0x00FF00;
  f.blueMask = 0x0000FF;
  return f;
}

void Fill(uint8_t* block, uint32_t colour) {
  auto* pixels = reinterpret_cast<uint32_t*>(block);
  std::fill(pixels, pixels + kBlockBytes / 4, colour);
}

// Each frame put from a block of shared memory is what the window shows,
// though the block is drawn over as soon as the host has waited for the
// server: the wait covers the put, whenever the server comes to it.
TEST_F(X11SharedFramesTest, ABlockIsDrawnOverOnlyOnceTheServerHasReadItsFrame) {
  platform::SdlHost host;
  ASSERT_TRUE(host.openWindow("shared frames", platform::Rect{30, 40, 30 + kWidth, 40 + kHeight}, true));
  std::shared_ptr<uint8_t> blocks[2] = {host.sharedFrameMemory(kBlockBytes), host.sharedFrameMemory(kBlockBytes)};
  ASSERT_NE(blocks[0], nullptr) << "the X server shares no memory";
  ASSERT_NE(blocks[1], nullptr);
  Window window = 0;
  for (int i = 0; i < 500 && window == 0; ++i) {
    window = FindWindow();
    if (window == 0) usleep(10000);
  }
  ASSERT_NE(window, 0u) << "the window never showed";

  // A frame shows.
  Fill(blocks[0].get(), 0x204060);
  host.presentFrame(FrameIn(blocks[0].get()));
  host.awaitFrameReads();
  ASSERT_EQ(Differing(window, 0x204060), "");

  // The server reads the block when it comes to the put, not when the frame
  // is presented: a block drawn over (here on purpose) before the server
  // was free to come to the put shows drawn over.  (The grab lets go by
  // itself should presenting wait for the server.)
  {
    ServerGrab grab(reader_, 5000);
    Fill(blocks[1].get(), 0x00FF00);
    host.presentFrame(FrameIn(blocks[1].get()));
    Fill(blocks[1].get(), 0xFF00FF);
    grab.release();
  }
  host.awaitFrameReads();
  ASSERT_EQ(Differing(window, 0xFF00FF), "") << "frames are not put from the shared blocks";

  // Frames put while the server serves another connection: the wait lasts
  // until the server is free again and has read the frame, and only then is
  // the block drawn over.  The server is held a tenth of a second, well
  // short of the second the host waits at most, and long enough that a host
  // that does not wait draws over the block before the server is free.
  const uint32_t frames[] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    uint8_t* block = blocks[i % 2].get();
    Fill(block, frames[i]);
    {
      ServerGrab grab(reader_, 100);
      host.presentFrame(FrameIn(block));
      host.awaitFrameReads();
      Fill(block, 0xFFFFFF);
    }
    EXPECT_EQ(Differing(window, frames[i]), "");
  }
}

}  // namespace
