// A host without a display for tests: the desktop is chosen by the test, the
// window is a record of what the layer asked of it, events are queued by the
// test and delivered at the next poll, and joypads and the input method's
// candidates are what the test attached.  It starts with focus.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/host.h"
#include "platform/region.h"

namespace platform {

class HeadlessHost : public Host {
 public:
  HeadlessHost() = default;

  DesktopInfo desktop() override { return desktop_; }
  bool openWindow(const std::string& titleUtf8, const Rect& client, bool visible) override;
  void closeWindow() override;
  bool windowOpen() const override { return open_; }
  void setTitle(const std::string& titleUtf8) override { title_ = titleUtf8; }
  void setClientRect(const Rect& client) override { client_ = client; }
  void setVisible(bool visible) override { visible_ = visible; }
  void setCursorVisible(bool visible) override { cursorVisible_ = visible; }
  void setShape(const Region* shape) override;
  void raise() override { ++raiseCount_; }
  bool hasFocus() override { return focus_; }
  void pollEvents(std::vector<HostEvent>& out) override;
  void messageBox(const std::string& caption, const std::string& text) override;
  bool offersDisplayMode(const DisplayModeInfo& mode) override;
  void presentFrame(const FrameView& frame) override;
  void setFullScreen(bool on, int width, int height) override;
  std::unique_ptr<audio::Output> openAudioOutput() override;
  std::vector<input::JoypadInstance> joypads() override;
  int openJoypad(int instanceId) override;
  bool readJoypad(int handle, input::RawJoypadState& out) override;
  void closeJoypad(int handle) override;
  bool imeCandidates(input::ImeCandidates& out) override;

  // A presented frame, each pixel as 0x00RRGGBB.
  struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const {
      return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
  };

  // --- scripting ----------------------------------------------------------
  void setDesktop(const DesktopInfo& d) { desktop_ = d; }
  void queueEvent(const HostEvent& e) { events_.push_back(e); }
  // Queues a focus change and remembers it as the host's focus.
  void queueFocus(bool focused);
  // Called at each switch into (true) or out of full screen, to queue what a
  // desktop reports of it (the focus going and coming, say).
  void onFullScreenSwitch(std::function<void(bool on)> reaction) { fullScreenSwitched_ = std::move(reaction); }
  void setRefuseWindow(bool refuse) { refuseWindow_ = refuse; }
  // The only full-screen modes the display offers from now on (a refresh of
  // 0 in a request matches any listed refresh).
  void setDisplayModes(std::vector<DisplayModeInfo> modes) { modes_ = std::move(modes); }
  // The capabilities the sound outputs opened from now on report.
  void setAudioCaps(const audio::DeviceCaps& caps) { audioCaps_ = caps; }
  // Attaches a joypad; its instance id.  What it shows: a raw axis value
  // (-32768 to 32767), a button, a hat direction.
  int addJoypad(const std::string& instanceName, const std::string& productName);
  void setJoypadAxis(int instanceId, int axis, int raw);
  void setJoypadButton(int instanceId, int index, bool down);
  void setJoypadHat(int instanceId, int index, uint32_t hundredthsOfDegree);
  // The candidate list the input method offers (null: none).
  void setImeCandidates(const input::ImeCandidates* candidates);

  // --- what the layer did -------------------------------------------------
  const std::string& title() const { return title_; }
  const Rect& clientRect() const { return client_; }
  bool visible() const { return visible_; }
  bool cursorVisible() const { return cursorVisible_; }
  bool hasShape() const { return hasShape_; }
  const Region& shape() const { return shape_; }
  int raiseCount() const { return raiseCount_; }
  int openCount() const { return openCount_; }
  const std::string& lastMessageBox() const { return lastMessageBox_; }
  // The last frame presented (empty before the first) and how many were.
  // A presentation keeps the frame's pixels as they are; they are read as
  // colours when first asked for.
  const Frame& lastFrame() const;
  int presentedFrames() const { return presentedFrames_; }
  bool fullScreen() const { return fullScreen_; }
  int fullScreenWidth() const { return fullScreenWidth_; }
  int fullScreenHeight() const { return fullScreenHeight_; }

 private:
  DesktopInfo desktop_{1024, 768, 32, 60};
  std::deque<HostEvent> events_;
  std::string title_;
  Rect client_;
  bool open_ = false;
  bool visible_ = false;
  bool cursorVisible_ = true;
  bool focus_ = true;
  bool refuseWindow_ = false;
  bool hasShape_ = false;
  Region shape_;
  int raiseCount_ = 0;
  int openCount_ = 0;
  std::string lastMessageBox_;
  std::optional<std::vector<DisplayModeInfo>> modes_;
  mutable Frame lastFrame_;
  // The last frame's pixels as presented, rows packed, until read.
  mutable FrameView pendingView_;
  mutable bool pending_ = false;
  std::vector<uint8_t> pendingPixels_;
  std::vector<uint32_t> pendingPalette_;
  int presentedFrames_ = 0;
  bool fullScreen_ = false;
  int fullScreenWidth_ = 0;
  int fullScreenHeight_ = 0;
  std::function<void(bool on)> fullScreenSwitched_;
  struct Joypad {
    input::JoypadInstance instance;
    input::RawJoypadState shown;
  };
  std::vector<Joypad> joypads_;                        // by instance id
  input::RawJoypadState* joypadShown(int instanceId);  // null for no such joypad
  std::map<int, int> openJoypads_;                     // instance id by handle
  int nextJoypad_ = 0;
  std::optional<input::ImeCandidates> candidates_;
  audio::DeviceCaps audioCaps_;
};

}  // namespace platform
