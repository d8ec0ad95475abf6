// The real host on SDL2: one window showing the presented frames, SDL events
// translated into host events, and SDL's message box.
#pragma once

#include "platform/host.h"

struct SDL_Window;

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

  SDL_Window* sdlWindow() const { return window_; }

 private:
  bool initVideo();

  bool videoReady_ = false;
  SDL_Window* window_ = nullptr;
  Rect client_;
  bool everFocused_ = false;
  DesktopInfo desktop_;
};

}  // namespace platform
