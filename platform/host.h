// The host: everything that touches the outside world (the window on screen,
// input events, joypads, the message box).  `SdlHost` is the real one; `HeadlessHost`
// serves tests with scripted events and in-memory frames.  Everything else in
// the layer is the same code under both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/input.h"

namespace platform {

class Region;
namespace audio {
class Output;
}

struct DesktopInfo {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // bytes per pixel x 8
  int refreshHz = 60;
  bool rgb555 = false;                         // a 16-bit display lays its pixels out 5:5:5 (else 5:6:5)
  size_t videoMemoryBytes = size_t{64} << 20;  // what the display device offers
};

// A full-screen mode a display offers.
struct DisplayModeInfo {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  int refreshHz = 0;
  friend bool operator==(const DisplayModeInfo&, const DisplayModeInfo&) = default;
};

// Pixels to show: rows top-down of 8 (palettised), 16, 24 or 32 bits.
struct FrameView {
  int width = 0;
  int height = 0;
  int pitch = 0;
  const uint8_t* pixels = nullptr;
  int bitsPerPixel = 0;
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  const uint32_t* palette = nullptr;  // 256 entries 0x00RRGGBB for 8 bits
};

// The whole frame as 0x00RRGGBB pixels, rows packed at its width.
void frameToRgb(const FrameView& frame, uint32_t* out);

// Keyboard modifier bits of a host event.
namespace keymod {
constexpr uint16_t Shift = 1;
constexpr uint16_t Ctrl = 2;
constexpr uint16_t Alt = 4;
}  // namespace keymod

// One event from the outside world, in the host's own terms.  Keys carry the
// USB usage number of the key (the numbering SDL's scancodes use).
struct HostEvent {
  enum class Type {
    CloseRequested,  // the window manager's close button
    FocusGained,
    FocusLost,
    Moved,           // x, y: new client origin on the desktop
    DisplayChanged,  // width, height, bits
    KeyDown,         // scancode, modifiers, repeat
    KeyUp,
    TextInput,        // text: committed UTF-8 text
    TextEditing,      // text: composition (UTF-8), cursor, length
    MouseMove,        // x, y in the client area
    MouseButtonDown,  // button: 0 left, 1 right, 2 middle; x, y
    MouseButtonUp,
    MouseWheel,  // wheel: +1 away from the user, -1 towards
    Maximized,
    Exposed,
  };
  Type type = Type::Exposed;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int bits = 0;
  int button = 0;
  int wheel = 0;
  int scancode = 0;
  uint16_t modifiers = 0;
  bool repeat = false;
  int cursor = 0;
  int length = 0;
  std::string text;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual DesktopInfo desktop() = 0;

  // The one native window; geometry is its client area on the desktop.
  virtual bool openWindow(const std::string& titleUtf8, const Rect& client, bool visible) = 0;
  virtual void closeWindow() = 0;
  virtual bool windowOpen() const = 0;
  virtual void setTitle(const std::string& titleUtf8) = 0;
  virtual void setClientRect(const Rect& client) = 0;
  virtual void setVisible(bool visible) = 0;
  virtual void setCursorVisible(bool visible) = 0;
  virtual void setShape(const Region* shape) = 0;
  virtual void raise() = 0;

  // True while the window has keyboard focus.  A host that cannot tell
  // answers true.
  virtual bool hasFocus() = 0;

  // Moves every waiting event into `out`.
  virtual void pollEvents(std::vector<HostEvent>& out) = 0;

  // Shows a modal message (texts are UTF-8).
  virtual void messageBox(const std::string& caption, const std::string& text) = 0;

  // Opens the output the sound device plays into (null when there is none).
  // This default is the null output, whose buffers advance with the clock.
  virtual std::unique_ptr<audio::Output> openAudioOutput();

  // Whether the display offers a full-screen mode (a refresh of 0 lets the
  // display choose).  The screen is scaled to the desktop, so this default
  // offers every size up to 4096 x 4096 at 8, 16 and 32 bits, at the
  // desktop's refresh rate.
  virtual bool offersDisplayMode(const DisplayModeInfo& mode);
  // Shows a frame of the screen: the window's client area in window mode,
  // the whole screen scaled to the desktop in full screen.  A frame that
  // lies in memory from `sharedFrameMemory` may still be read by the
  // display after this returns: that memory is not to be written until
  // `awaitFrameReads` has returned.
  virtual void presentFrame(const FrameView& frame);
  // Returns once the display has read every frame presented so far (at
  // once in this default, whose frames are taken as they are presented).
  virtual void awaitFrameReads();
  // Memory of `bytes` bytes that the display reads frames from without a
  // copy, for the surface that frames are shown from; null when the host
  // has none to offer (this default).  It stays valid for as long as one
  // holds it, also after the host's display has gone.
  virtual std::shared_ptr<uint8_t> sharedFrameMemory(size_t bytes);
  // Full screen of the given screen size, or back to the window.
  virtual void setFullScreen(bool on, int width, int height);

  // The joypads attached to the machine (this default has none).  An open
  // joypad is read by the handle `openJoypad` answers (-1 when it cannot be
  // opened) until it is closed.
  virtual std::vector<input::JoypadInstance> joypads();
  virtual int openJoypad(int instanceId);
  virtual bool readJoypad(int handle, input::RawJoypadState& out);
  virtual void closeJoypad(int handle);

  // The candidate list the input method offers for the composition; false
  // when it offers none (this default: the input method shows its own).
  virtual bool imeCandidates(input::ImeCandidates& out);
};

// The host in use.  Without one set, the first use installs the real host.
Host& host();
void setHost(std::unique_ptr<Host> host);
bool hasHost();

}  // namespace platform
