// The real host on SDL2: one window showing the presented frames, SDL events
// translated into host events, SDL's joysticks as joypads, and SDL's message
// box.
#pragma once

#include "platform/host.h"

#include <cstdint>
#include <map>
#include <vector>

struct _SDL_Joystick;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace platform {

class SdlHost : public Host {
 public:
  SdlHost();
  ~SdlHost() override;

  DesktopInfo desktop() override;
  bool openWindow(const std::string& titleUtf8, const Rect& client, bool visible) override;
  void closeWindow() override;
  bool windowOpen() const override { return window_ != nullptr; }
  void setTitle(const std::string& titleUtf8) override;
  void setClientRect(const Rect& client) override;
  void setVisible(bool visible) override;
  void setCursorVisible(bool visible) override;
  void setShape(const Region* shape) override;
  void raise() override;
  bool hasFocus() override;
  void pollEvents(std::vector<HostEvent>& out) override;
  void messageBox(const std::string& caption, const std::string& text) override;
  std::unique_ptr<audio::Output> openAudioOutput() override;
  void presentFrame(const FrameView& frame) override;
  void awaitFrameReads() override;
  std::shared_ptr<uint8_t> sharedFrameMemory(size_t bytes) override;
  void setFullScreen(bool on, int width, int height) override;
  std::vector<input::JoypadInstance> joypads() override;
  int openJoypad(int instanceId) override;
  bool readJoypad(int handle, input::RawJoypadState& out) override;
  void closeJoypad(int handle) override;

 private:
  bool initVideo();
  // SDL's video started again on a visual it can draw into, where the X11
  // desktop's own has more than 8 bits a colour channel; false when it
  // would not start again.
  bool startAgainOnEightBitVisual();
  // Turns the events waiting in SDL's queue into host events, and looks
  // now and then whether the desktop's mode changed.
  void takeEvents(std::vector<HostEvent>& out);
  void dropRenderer();
  // Brings the window to the visibility and the full screen last asked for.
  // They are asked for in steps (a style without the visible bit before
  // the full screen, a release of the full screen before it is taken again
  // when the display objects are made anew), and the desktop reports a
  // window hidden and shown again as the focus lost and regained; so the
  // window follows only the last word, at the next look at the display or
  // the next frame.
  void applyWindowState();
  // Gives the window the size and place of the client area last asked for.
  void placeWindow();
  // SDL's joystick subsystem, started at the first look for joypads.
  bool joystickReady();
  void closeJoypads();

  // Window mode: the frame converted straight into the window's framebuffer;
  // false when the display offers none or refuses it.
  bool presentToWindowSurface(const FrameView& frame);

  // Presentation: in a window, the window's framebuffer; in full screen (or
  // where the window has no framebuffer), a renderer without vsync and a
  // streaming texture in the frame's format (8-bit and unusual layouts come
  // as 32-bit colours), scaled to the desktop.
  SDL_Surface* windowSurface_ = nullptr;  // the last one seen, to follow a new window id
  bool windowSurfaceFailed_ = false;
  SDL_Renderer* renderer_ = nullptr;
  bool rendererFailed_ = false;  // no renderer could be made for this window
  SDL_Texture* texture_ = nullptr;
  uint32_t textureFormat_ = 0;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  bool fullScreen_ = false;
  int fullScreenWidth_ = 0;
  int fullScreenHeight_ = 0;
  std::vector<uint32_t> rgbScratch_;

  bool videoReady_ = false;
  bool videoFailed_ = false;
  SDL_Window* window_ = nullptr;
  bool windowVisible_ = false;     // as the window procedure asked, apart from full screen
  bool windowStateAsked_ = false;  // visibility or full screen asked for and not yet applied
  bool windowShown_ = false;       // what the window is now
  bool windowFullScreen_ = false;
  Rect client_;                  // the client area last asked for or reported, apart from full screen
  bool placementAsked_ = false;  // client_ asked for and not yet given to the window
  bool everFocused_ = false;
  bool pumpedOnce_ = false;
  uint64_t pumpedAt_ = 0;      // SDL's performance counter at the last read of the display
  bool goneReported_ = false;  // the window's destruction by another program was reported
  DesktopInfo desktop_;
  bool joystickReady_ = false;
  std::map<int, _SDL_Joystick*> joysticks_;  // by the handles openJoypad answered
  int nextJoypad_ = 0;
};

}  // namespace platform
