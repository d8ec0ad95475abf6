// The real host on SDL2: one window showing the presented frames, SDL events
// translated into host events, and SDL's message box.
#pragma once

#include "platform/host.h"

#include <cstdint>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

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
  void setFullScreen(bool on, int width, int height) override;

  SDL_Window* sdlWindow() const { return window_; }

 private:
  bool initVideo();
  void dropRenderer();

  // Presentation: a renderer without vsync and a streaming texture in the
  // frame's format (8-bit and unusual layouts come as 32-bit colours).
  SDL_Renderer* renderer_ = nullptr;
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
  bool windowVisible_ = false;  // as the window procedure asked, apart from full screen
  Rect client_;
  bool everFocused_ = false;
  bool goneReported_ = false;  // the window's destruction by another program was reported
  DesktopInfo desktop_;
};

}  // namespace platform
