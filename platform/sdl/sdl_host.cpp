// The real host on SDL2: the desktop, the window with its title, size,
// position and full-screen state, presentation of frames (into the window's
// framebuffer in a window, through SDL's software renderer in full screen),
// SDL events turned into host events, and the message box.
#include "platform/sdl/sdl_host.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/stderr_capture.h"
#include "platform/process.h"
#include "platform/sdl/x11_desktop_look.h"
#include "platform/sdl/x11_full_screen.h"
#include "platform/sdl/x11_shared_frames.h"
#include "platform/sdl/x11_window_depth.h"
#include "platform/sdl/x11_window_watch.h"

namespace platform {

namespace {

uint16_t modifiersOf(uint16_t sdlMod) {
  uint16_t m = 0;
  if (sdlMod & KMOD_SHIFT) m |= keymod::Shift;
  if (sdlMod & KMOD_CTRL) m |= keymod::Ctrl;
  if (sdlMod & KMOD_ALT) m |= keymod::Alt;
  return m;
}

int buttonOf(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

// The SDL texture format that holds a frame's pixels as they are, or 0 when
// they must be turned into 32-bit colours first.
uint32_t sdlFormatOf(const FrameView& f) {
  if (f.bitsPerPixel == 16 && f.redMask == 0xF800 && f.greenMask == 0x07E0 && f.blueMask == 0x001F) {
    return SDL_PIXELFORMAT_RGB565;
  }
  if (f.bitsPerPixel == 16 && f.redMask == 0x7C00 && f.greenMask == 0x03E0 && f.blueMask == 0x001F) {
    return SDL_PIXELFORMAT_RGB555;
  }
  if (f.bitsPerPixel == 24 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF) {
    return SDL_PIXELFORMAT_BGR24;
  }
  if (f.bitsPerPixel == 32 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF) {
    return SDL_PIXELFORMAT_RGB888;
  }
  return 0;
}

// SDL's video drivers that show nothing on any screen.  SDL falls back to the
// off-screen one when no display answers, so on its own it means "no display".
bool showsNothing(std::string_view driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

// Whether the SDL_VIDEODRIVER setting (one name or a comma-separated list)
// names `driver`.
bool askedForByName(std::string_view driver) {
  const char* setting = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (setting == nullptr) return false;
  std::string_view rest = setting;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    if (name.size() == driver.size() && SDL_strncasecmp(name.data(), driver.data(), name.size()) == 0) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

// Start-up ends on it: the engine, giving up, adds no line of its own.
void reportNoDisplay(const char* reason) {
  process::tellWhyItEnds(std::string("no display to show the game on (") + reason +
                         "): run it in an X11 or Wayland session");
}

// Whether SDL draws into a window of this pixel format: RGB in pixels of
// two bytes or more.  On a desktop of fewer bits SDL names no format (an
// 8-bit visual) or a palette one, and gives the window neither a framebuffer
// nor a renderer, so that it would stay black.
bool showsFrames(uint32_t format) {
  return format != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_FOURCC(format) && !SDL_ISPIXELFORMAT_INDEXED(format) &&
         SDL_BYTESPERPIXEL(format) >= 2;
}

// Start-up ends on it, as on a display that does not answer.  The bits are
// 0 when neither the display nor SDL tells them.  On a desktop of more
// than 24, SDL draws into none of the visuals the display offers.
void reportUnshownDesktop(int bitsPerPixel) {
  const std::string desktop = bitsPerPixel > 0 ? "a desktop of " + std::to_string(bitsPerPixel) + " bits a pixel"
                                               : "this desktop, whose colours SDL cannot draw";
  const char* instead = bitsPerPixel > 24 ? " that offers no visual of 24-bit colour: run it on a desktop of 16 or 24 "
                                            "bits a pixel"
                                          : ": run it on a desktop of 16 bits a pixel or more";
  process::tellWhyItEnds("cannot show the game on " + desktop + instead);
}

// Names a visual for SDL's X11 video to use in place of the display's
// default one; read as SDL's video starts.
constexpr const char* kVisualVariable = "SDL_VIDEO_X11_VISUALID";

uint32_t desktopFormat() {
  SDL_DisplayMode mode{};
  return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.format : static_cast<uint32_t>(SDL_PIXELFORMAT_UNKNOWN);
}

}  // namespace

SdlHost::SdlHost() = default;

SdlHost::~SdlHost() {
  closeJoypads();
  closeWindow();
  // SDL would close a display that is cut off through requests on it.
  if (videoReady_ && !x11::displayLost()) {
    x11::forgetSharedFrames();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

bool SdlHost::initVideo() {
  if (videoReady_) return true;
  // One attempt only: the reason is told once and start-up ends on it.
  if (videoFailed_) return false;
  // Compositions longer than an editing event's fixed buffer come whole.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  // Frames go into the window's own framebuffer, not one through a GPU
  // texture (which would make the window anew under another id).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The display libraries' complaints while SDL looks for a display are
  // held back: without one, the program says so in one line.
  StandardErrorCapture quiet;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    quiet.release();
    reportNoDisplay(SDL_GetError());
    videoFailed_ = true;
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && showsNothing(driver) && !askedForByName(driver)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    quiet.release();
    reportNoDisplay("neither X11 nor Wayland answered");
    videoFailed_ = true;
    return false;
  }
  if (driver != nullptr && SDL_strcmp(driver, "x11") == 0 && desktopFormat() == SDL_PIXELFORMAT_UNKNOWN &&
      !startAgainOnEightBitVisual()) {
    quiet.release();
    reportNoDisplay(SDL_GetError());
    videoFailed_ = true;
    return false;
  }
  videoReady_ = true;
  return true;
}

bool SdlHost::startAgainOnEightBitVisual() {
  const x11::DesktopLook look;
  // SDL names no pixel format for a visual of more than 8 bits a colour
  // channel (30-bit colour), and gives its windows neither a framebuffer
  // nor a software renderer; it draws into a visual of 8 bits a channel
  // that the display offers beside it (a 32-bit one of a compositing
  // server), unless the user has named a visual already.
  if (look.eightBitVisual() == 0 || SDL_getenv(kVisualVariable) != nullptr) return true;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  setenv(kVisualVariable, std::to_string(look.eightBitVisual()).c_str(), 1);
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  unsetenv(kVisualVariable);
  return started || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

DesktopInfo SdlHost::desktop() {
  if (!initVideo()) return DesktopInfo{640, 480, 32, 60};
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return DesktopInfo{640, 480, 32, 60};
  DesktopInfo d;
  d.width = mode.w;
  d.height = mode.h;
  d.bitsPerPixel = SDL_BYTESPERPIXEL(mode.format) * 8;
  d.refreshHz = mode.refresh_rate > 0 ? mode.refresh_rate : 60;
  desktop_ = d;
  return d;
}

bool SdlHost::openWindow(const std::string& titleUtf8, const Rect& client, bool visible) {
  if (window_ != nullptr) return true;
  if (!initVideo()) return false;
  desktop();
  Uint32 flags = visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  int w = client.width() > 0 ? client.width() : 1;
  int h = client.height() > 0 ? client.height() : 1;
  window_ = SDL_CreateWindow(titleUtf8.c_str(), client.left, client.top, w, h, flags);
  if (window_ == nullptr) {
    process::tellWhyItEnds(std::string("cannot open a window: ") + SDL_GetError());
    return false;
  }
  const uint32_t format = SDL_GetWindowPixelFormat(window_);
  if (!showsFrames(format)) {
    const int depth = x11::windowDepth(window_);
    reportUnshownDesktop(depth > 0 ? depth : static_cast<int>(SDL_BITSPERPIXEL(format)));
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return false;
  }
  client_ = client;
  placementAsked_ = false;
  windowVisible_ = visible;
  windowShown_ = visible;
  windowFullScreen_ = false;
  windowStateAsked_ = fullScreen_;
  rendererFailed_ = false;
  everFocused_ = false;
  goneReported_ = false;
  x11::watchWindow(window_);
  return true;
}

void SdlHost::closeWindow() {
  if (window_ == nullptr) return;
  // A display that is cut off has taken the window with it; SDL's records
  // of it stay, as closing them would make requests.
  if (!x11::displayLost()) {
    dropRenderer();
    SDL_DestroyWindow(window_);
  }
  window_ = nullptr;
  windowSurface_ = nullptr;
  x11::forgetWindow();
}

void SdlHost::setTitle(const std::string& titleUtf8) {
  if (window_ != nullptr && !x11::displayLost()) SDL_SetWindowTitle(window_, titleUtf8.c_str());
}

void SdlHost::setClientRect(const Rect& client) {
  if (window_ == nullptr || x11::displayLost() || client == client_) return;
  client_ = client;
  placementAsked_ = true;
  windowStateAsked_ = true;
}

void SdlHost::placeWindow() {
  placementAsked_ = false;
  SDL_SetWindowSize(window_, client_.width() > 0 ? client_.width() : 1, client_.height() > 0 ? client_.height() : 1);
  SDL_SetWindowPosition(window_, client_.left, client_.top);
}

void SdlHost::setVisible(bool visible) {
  if (window_ == nullptr || x11::displayLost()) return;
  windowVisible_ = visible;
  windowStateAsked_ = true;
}

void SdlHost::applyWindowState() {
  if (!windowStateAsked_ || window_ == nullptr || x11::displayLost()) return;
  windowStateAsked_ = false;
  if (fullScreen_ != windowFullScreen_) {
    // A display in full screen shows its frames whether or not the window
    // was made visible; back in a window, the window's own visibility holds.
    if (fullScreen_) {
      SDL_ShowWindow(window_);
      windowShown_ = true;
    }
    SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    windowFullScreen_ = fullScreen_;
    if (fullScreen_) {
      // Without a window manager to take it there, the window covers the
      // desktop itself, as SDL draws for.
      SDL_Rect desktop{};
      if (!x11::managerTakesFullScreen(window_) &&
          SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &desktop) == 0) {
        x11::placeWindow(window_, desktop.x, desktop.y, desktop.w, desktop.h);
      }
    } else {
      // SDL places a window by its frame, whose size it learns from a
      // window manager's events about the window back in its frame.
      SDL_PumpEvents();
      // Frames go into the window's framebuffer again.
      if (!windowSurfaceFailed_) dropRenderer();
    }
  }
  // The size and place asked for in full screen wait for the window: a
  // window manager puts it back where it was before, and without one it
  // still covers the desktop.
  if (placementAsked_ && !windowFullScreen_) placeWindow();
  const bool shown = fullScreen_ || windowVisible_;
  if (shown != windowShown_) {
    windowShown_ = shown;
    if (shown) {
      SDL_ShowWindow(window_);
      SDL_SetWindowPosition(window_, client_.left, client_.top);
    } else {
      SDL_HideWindow(window_);
    }
  }
  if (renderer_ != nullptr) SDL_RenderSetLogicalSize(renderer_, fullScreenWidth_, fullScreenHeight_);
}

void SdlHost::setCursorVisible(bool visible) {
  if (videoReady_ && !x11::displayLost()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlHost::setShape(const Region*) {
  // Shaped windows need a window created as shaped from the start; the
  // program never shapes its window, so the shape is kept by the layer only.
}

void SdlHost::raise() {
  if (window_ != nullptr && !x11::displayLost()) SDL_RaiseWindow(window_);
}

bool SdlHost::hasFocus() {
  // Until the window manager has reported focus once, the window counts as
  // focused: without a window manager no focus events arrive at all.
  if (window_ == nullptr || !everFocused_) return true;
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SdlHost::pollEvents(std::vector<HostEvent>& out) {
  if (!videoReady_) return;
  applyWindowState();
  // The display is read at most once a millisecond: the many looks at the
  // message queue in one pass of the program's loop cost one read of the
  // display connection, and input is still read every frame.
  const uint64_t now = SDL_GetPerformanceCounter();
  const uint64_t millisecond = SDL_GetPerformanceFrequency() / 1000;
  if ((!pumpedOnce_ || now - pumpedAt_ >= millisecond) && !x11::displayLost()) {
    pumpedOnce_ = true;
    pumpedAt_ = now;
    SDL_PumpEvents();
    takeEvents(out);
  }
  // A window destroyed by another program, or cut off with the whole
  // connection, closes the program as the close button does.
  if (window_ != nullptr && !goneReported_ && x11::windowGone()) {
    goneReported_ = true;
    HostEvent e;
    e.type = HostEvent::Type::CloseRequested;
    out.push_back(e);
  }
}

void SdlHost::takeEvents(std::vector<HostEvent>& out) {
  SDL_Event ev;
  // The events the display gave, without reading the display again for each.
  while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    HostEvent e;
    switch (ev.type) {
      case SDL_QUIT:
        e.type = HostEvent::Type::CloseRequested;
        out.push_back(e);
        break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            e.type = HostEvent::Type::CloseRequested;
            out.push_back(e);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            everFocused_ = true;
            e.type = HostEvent::Type::FocusGained;
            out.push_back(e);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!everFocused_) break;
            e.type = HostEvent::Type::FocusLost;
            out.push_back(e);
            break;
          case SDL_WINDOWEVENT_MOVED:
            // A window in full screen has no place of its own: it covers
            // the desktop, and goes back to its client area after.
            if (windowFullScreen_) break;
            e.type = HostEvent::Type::Moved;
            e.x = ev.window.data1;
            e.y = ev.window.data2;
            client_ = Rect{e.x, e.y, e.x + client_.width(), e.y + client_.height()};
            out.push_back(e);
            break;
          case SDL_WINDOWEVENT_MAXIMIZED:
            e.type = HostEvent::Type::Maximized;
            out.push_back(e);
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            e.type = HostEvent::Type::Exposed;
            out.push_back(e);
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        e.type = ev.type == SDL_KEYDOWN ? HostEvent::Type::KeyDown : HostEvent::Type::KeyUp;
        e.scancode = ev.key.keysym.scancode;
        e.modifiers = modifiersOf(ev.key.keysym.mod);
        e.repeat = ev.key.repeat != 0;
        out.push_back(e);
        break;
      case SDL_TEXTINPUT:
        e.type = HostEvent::Type::TextInput;
        e.text = ev.text.text;
        out.push_back(e);
        break;
      case SDL_TEXTEDITING:
        e.type = HostEvent::Type::TextEditing;
        e.text = ev.edit.text;
        e.cursor = ev.edit.start;
        e.length = ev.edit.length;
        out.push_back(e);
        break;
      case SDL_TEXTEDITING_EXT:
        e.type = HostEvent::Type::TextEditing;
        if (ev.editExt.text != nullptr) e.text = ev.editExt.text;
        SDL_free(ev.editExt.text);
        e.cursor = ev.editExt.start;
        e.length = ev.editExt.length;
        out.push_back(e);
        break;
      case SDL_MOUSEMOTION:
        e.type = HostEvent::Type::MouseMove;
        e.x = ev.motion.x;
        e.y = ev.motion.y;
        out.push_back(e);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        e.button = buttonOf(ev.button.button);
        if (e.button < 0) break;
        e.type = ev.type == SDL_MOUSEBUTTONDOWN ? HostEvent::Type::MouseButtonDown : HostEvent::Type::MouseButtonUp;
        e.x = ev.button.x;
        e.y = ev.button.y;
        out.push_back(e);
        break;
      case SDL_MOUSEWHEEL: {
        int y = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
        if (y == 0) break;
        e.type = HostEvent::Type::MouseWheel;
        e.wheel = y > 0 ? 1 : -1;
        out.push_back(e);
        break;
      }
      default:
        break;
    }
  }
  // The desktop's mode has no event of its own: look at it now and then.
  static uint32_t lastCheck = 0;
  uint32_t now = SDL_GetTicks();
  if (now - lastCheck >= 500) {
    lastCheck = now;
    DesktopInfo before = desktop_;
    DesktopInfo d = desktop();
    if (before.width != 0 &&
        (d.width != before.width || d.height != before.height || d.bitsPerPixel != before.bitsPerPixel)) {
      HostEvent e;
      e.type = HostEvent::Type::DisplayChanged;
      e.width = d.width;
      e.height = d.height;
      e.bits = d.bitsPerPixel;
      out.push_back(e);
    }
  }
}

void SdlHost::messageBox(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), x11::displayLost() ? nullptr : window_);
}

void SdlHost::dropRenderer() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

bool SdlHost::presentToWindowSurface(const FrameView& frame) {
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (target == nullptr) return false;
  if (target != windowSurface_) {
    windowSurface_ = target;
    x11::watchWindow(window_);
  }
  uint32_t format = sdlFormatOf(frame);
  const void* pixels = frame.pixels;
  int pitch = frame.pitch;
  if (format == 0) {
    rgbScratch_.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    frameToRgb(frame, rgbScratch_.data());
    format = SDL_PIXELFORMAT_RGB888;
    pixels = rgbScratch_.data();
    pitch = frame.width * 4;
  }
  if (target->w == frame.width && target->h == frame.height) {
    // The one pass from the frame to what the display shows.
    if (SDL_ConvertPixels(frame.width, frame.height, format, pixels, pitch, target->format->format, target->pixels,
                          target->pitch) != 0) {
      return false;
    }
  } else {
    // A window of another size than the frame shows it stretched over it.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), frame.width, frame.height,
                                                             SDL_BITSPERPIXEL(format), pitch, format);
    if (source == nullptr) return false;
    int stretched = SDL_BlitScaled(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    if (stretched != 0) return false;
  }
  return SDL_UpdateWindowSurface(window_) == 0;
}

void SdlHost::presentFrame(const FrameView& frame) {
  if (window_ == nullptr || frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return;
  if (x11::windowGone()) return;
  applyWindowState();
  if (!fullScreen_ && renderer_ == nullptr && !windowSurfaceFailed_) {
    if (x11::putSharedFrame(window_, frame) || presentToWindowSurface(frame)) return;
    // Some displays offer no framebuffer of the window: the renderer then.
    windowSurfaceFailed_ = true;
  }
  if (renderer_ == nullptr) {
    // Tried once per window: each try of a GL renderer makes the window anew
    // under another id, and a close request or a destruction aimed at the
    // window would keep missing it.
    if (rendererFailed_) return;
    // The software renderer draws into the window's own framebuffer; a GL
    // renderer (or a GL-backed framebuffer) would make the window anew under
    // another id.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    // A renderer, made or refused, may have given the window a new native id.
    x11::watchWindow(window_);
    if (renderer_ == nullptr) {
      rendererFailed_ = true;
      return;
    }
    if (fullScreen_) SDL_RenderSetLogicalSize(renderer_, fullScreenWidth_, fullScreenHeight_);
  }
  uint32_t direct = sdlFormatOf(frame);
  uint32_t format = direct != 0 ? direct : static_cast<uint32_t>(SDL_PIXELFORMAT_RGB888);
  if (texture_ == nullptr || textureFormat_ != format || textureWidth_ != frame.width ||
      textureHeight_ != frame.height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
    if (texture_ == nullptr) return;
    textureFormat_ = format;
    textureWidth_ = frame.width;
    textureHeight_ = frame.height;
  }
  if (direct != 0) {
    SDL_UpdateTexture(texture_, nullptr, frame.pixels, frame.pitch);
  } else {
    rgbScratch_.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    frameToRgb(frame, rgbScratch_.data());
    SDL_UpdateTexture(texture_, nullptr, rgbScratch_.data(), frame.width * 4);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlHost::awaitFrameReads() { x11::awaitPutFrames(); }

std::shared_ptr<uint8_t> SdlHost::sharedFrameMemory(size_t bytes) {
  return x11::displayLost() ? nullptr : x11::sharedFrameMemory(window_, bytes);
}

void SdlHost::setFullScreen(bool on, int width, int height) {
  fullScreen_ = on;
  fullScreenWidth_ = on ? width : 0;
  fullScreenHeight_ = on ? height : 0;
  windowStateAsked_ = true;
}

}  // namespace platform
