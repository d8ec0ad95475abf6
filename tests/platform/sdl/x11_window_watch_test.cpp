// The X errors the watch of the host's window lets pass, on a real X server
// (a private Xvfb; without Xvfb the test is skipped).  A window of another
// client (a window manager's frame) may be destroyed before a request about
// it arrives: the error about it lets the program go on and leaves the
// watched window watched.  Other errors still end the program as Xlib
// ends it, with its report and status 1: an error about one of the
// program's own ids that names no window, or about no window at all, and an
// error of another kind.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/sdl/x11_window_watch.h"
#include "virtual_display.h"

// Last: Xlib's macros (None, Bool, Status), which SDL's window details
// bring in too, would break the headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// Held at namespace scope, so that a test's child that Xlib ends with
// exit() stops its own server as it goes.
std::unique_ptr<testsupport::VirtualDisplay> g_server;

class X11WindowWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each child of a death test has a server and a connection of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string xvfb = testsupport::FindOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is missing (Debian package xvfb)";
    g_server = std::make_unique<testsupport::VirtualDisplay>(xvfb);
    ASSERT_FALSE(g_server->name().empty()) << "Xvfb did not start";
    setenv("DISPLAY", g_server->name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_NO_FATAL_FAILURE(StartVideoAndWatch());
    other_ = XOpenDisplay(g_server->name().c_str());
    ASSERT_NE(other_, nullptr);
  }
  void TearDown() override {
    if (other_ != nullptr) XCloseDisplay(other_);
    EndVideo();
    g_server.reset();
  }

  // Starts SDL's video and watches a window of it twice, as the host
  // watches its window again after each mode change.
  void StartVideoAndWatch() {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    videoStarted_ = true;
    // Hidden: SDL destroys a hidden window without waiting on the server.
    window_ = SDL_CreateWindow("watched", 0, 0, 40, 30, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info));
    display_ = info.info.x11.display;
    xWindow_ = info.info.x11.window;
    platform::x11::watchWindow(window_);
    platform::x11::watchWindow(window_);
  }
  void EndVideo() {
    if (window_ != nullptr) {
      platform::x11::forgetWindow();
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
  }

  // Asks the server about window `id` over the watched window's connection
  // and waits until any error about it has been handled.
  bool Ask(Window id) {
    XWindowAttributes attributes;
    const bool answered = XGetWindowAttributes(display_, id, &attributes) != 0;
    XSync(display_, False);
    return answered;
  }

  // The id of a window that the other client made and destroyed.
  Window GoneWindowOfAnotherClient() {
    const Window w = XCreateSimpleWindow(other_, DefaultRootWindow(other_), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(other_, w);
    XSync(other_, False);
    return w;
  }

  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  Display* display_ = nullptr;  // SDL's connection
  Window xWindow_ = 0;
  Display* other_ = nullptr;  // another client
};

// Also once SDL's video has ended (putting back the error handler it
// found) and started again with a window watched anew.
TEST_F(X11WindowWatchTest, AnotherClientsGoneWindowLetsTheProgramGoOn) {
  for (const bool startedAgain : {false, true}) {
    SCOPED_TRACE(startedAgain ? "video started again" : "first video");
    if (startedAgain) {
      EndVideo();
      ASSERT_NO_FATAL_FAILURE(StartVideoAndWatch());
    }
    EXPECT_FALSE(Ask(GoneWindowOfAnotherClient()));
    EXPECT_FALSE(platform::x11::windowGone());
    EXPECT_TRUE(Ask(xWindow_));
    EXPECT_FALSE(platform::x11::windowGone());
  }
}

// The server gone under a display opened anew, likely at the closed one's
// address: the loss is noted and the program goes on.
TEST_F(X11WindowWatchTest, ALostConnectionLetsTheProgramGoOnAfterVideoStartedAgain) {
  EndVideo();
  ASSERT_NO_FATAL_FAILURE(StartVideoAndWatch());
  XCloseDisplay(other_);
  other_ = nullptr;
  g_server.reset();
  XSync(display_, False);
  EXPECT_TRUE(platform::x11::displayLost());
  EXPECT_TRUE(platform::x11::windowGone());
  // SDL's records of a lost display stay, as the host leaves them.
  window_ = nullptr;
  videoStarted_ = false;
}

TEST_F(X11WindowWatchTest, OtherErrorsStillEndTheProgram) {
  const auto askAboutAnIdOfNoWindow = [](Display* d) {
    XWindowAttributes attributes;
    XGetWindowAttributes(d, XAllocID(d), &attributes);
  };
  const struct {
    const char* what;
    Display* connection;
    std::function<void(Display*)> request;
    const char* report;
  } cases[] = {
      // An id the connection gave out but made nothing of.
      {"its own id of no window", display_, askAboutAnIdOfNoWindow, "BadWindow"},
      // To the watch, the ids of another of the program's connections are
      // another client's.
      {"another connection's own id of no window", other_, askAboutAnIdOfNoWindow, "BadWindow"},
      {"no window at all", display_,
       [](Display* d) {
         XWindowAttributes attributes;
         XGetWindowAttributes(d, 0, &attributes);
       },
       "BadWindow"},
      // A pixmap of a depth the screen has not.
      {"a bad value", display_, [](Display* d) { XCreatePixmap(d, DefaultRootWindow(d), 1, 1, 7); }, "BadValue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          c.request(c.connection);
          XSync(c.connection, False);
          // Reached only when the error let the program live, which ends
          // the child at once: its server goes first.
          g_server.reset();
        },
        testing::ExitedWithCode(1), std::string("X Error of failed request:\\s+") + c.report);
  }
}

}  // namespace
