// The headless host's window record, desktop and scripted events (see
// headless_host.h).
#include "platform/testing/headless_host.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/audio_output.h"

namespace platform {

// Keeps what the layer asks of its window and display in plain members that a test reads back, and
// hands the layer the events, modes and joypad states the test has set. Events wait in a queue
// until a poll moves them out in order. A presented frame is copied at once but turned into
// colours only when lastFrame asks, so frames nobody reads skip that work. A joypad's instance id
// is its index in a list that only grows, and the layer reads it through a handle from openJoypad.
bool HeadlessHost::openWindow(const std::string& titleUtf8, const Rect& client, bool visible) {
  if (refuseWindow_) return false;
  open_ = true;
  ++openCount_;
  title_ = titleUtf8;
  client_ = client;
  visible_ = visible;
  return true;
}

void HeadlessHost::closeWindow() {
  open_ = false;
  visible_ = false;
}

void HeadlessHost::setShape(const Region* shape) {
  hasShape_ = shape != nullptr;
  shape_ = shape != nullptr ? *shape : Region();
}

void HeadlessHost::pollEvents(std::vector<HostEvent>& out) {
  // Appends in queued order, keeping whatever out already holds.
  while (!events_.empty()) {
    out.push_back(std::move(events_.front()));
    events_.pop_front();
  }
}

void HeadlessHost::messageBox(const std::string& caption, const std::string& text) {
  lastMessageBox_ = caption + ": " + text;
}

void HeadlessHost::queueFocus(bool focused) {
  // The focus changes at once, while the event waits for the next poll.
  focus_ = focused;
  HostEvent e;
  e.type = focused ? HostEvent::Type::FocusGained : HostEvent::Type::FocusLost;
  events_.push_back(e);
}

bool HeadlessHost::offersDisplayMode(const DisplayModeInfo& mode) {
  // Until a test sets a list, the base class's rule decides; an empty list refuses every mode.
  if (!modes_) return Host::offersDisplayMode(mode);
  for (const DisplayModeInfo& m : *modes_) {
    if (m.width == mode.width && m.height == mode.height && m.bitsPerPixel == mode.bitsPerPixel &&
        (mode.refreshHz == 0 || mode.refreshHz == m.refreshHz)) {
      return true;
    }
  }
  return false;
}

void HeadlessHost::presentFrame(const FrameView& frame) {
  lastFrame_.width = frame.width;
  lastFrame_.height = frame.height;
  pendingView_ = frame;
  pending_ = frame.pixels != nullptr && frame.width > 0 && frame.height > 0;
  if (pending_) {
    size_t rowBytes = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.bitsPerPixel / 8);
    pendingPixels_.resize(rowBytes * static_cast<size_t>(frame.height));
    // Rows are copied one by one because the pitch may differ from the packed row: 640 pixels of
    // 16 bits pack into 1280 bytes whatever the pitch.
    for (int y = 0; y < frame.height; ++y) {
      std::memcpy(pendingPixels_.data() + rowBytes * static_cast<size_t>(y),
                  frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch, rowBytes);
    }
    // The view must point at the copies, since the conversion may run long after the caller has
    // reused its memory.
    pendingView_.pixels = pendingPixels_.data();
    pendingView_.pitch = static_cast<int>(rowBytes);
    if (frame.palette != nullptr) {
      pendingPalette_.assign(frame.palette, frame.palette + 256);
      pendingView_.palette = pendingPalette_.data();
    }
  }
  ++presentedFrames_;
}

const HeadlessHost::Frame& HeadlessHost::lastFrame() const {
  // Converts once for each presentation; later calls return the same frame until another is
  // presented.
  if (pending_) {
    lastFrame_.pixels.resize(static_cast<size_t>(lastFrame_.width) * static_cast<size_t>(lastFrame_.height));
    frameToRgb(pendingView_, lastFrame_.pixels.data());
    pending_ = false;
  }
  return lastFrame_;
}

void HeadlessHost::setFullScreen(bool on, int width, int height) {
  // Compared before the state is overwritten, so a repeated call with a new size updates the size
  // without calling the reaction.
  const bool switched = on != fullScreen_;
  fullScreen_ = on;
  fullScreenWidth_ = on ? width : 0;
  fullScreenHeight_ = on ? height : 0;
  if (switched && fullScreenSwitched_) fullScreenSwitched_(on);
}

std::unique_ptr<audio::Output> HeadlessHost::openAudioOutput() { return audio::makeNullOutput(audioCaps_); }

std::vector<input::JoypadInstance> HeadlessHost::joypads() {
  std::vector<input::JoypadInstance> out;
  for (const Joypad& j : joypads_) out.push_back(j.instance);
  return out;
}

int HeadlessHost::openJoypad(int instanceId) {
  if (joypadShown(instanceId) == nullptr) return -1;
  // Handles count up and are not reused, so a closed one never reads a joypad opened later.
  const int handle = nextJoypad_++;
  openJoypads_[handle] = instanceId;
  return handle;
}

bool HeadlessHost::readJoypad(int handle, input::RawJoypadState& out) {
  auto it = openJoypads_.find(handle);
  if (it == openJoypads_.end()) return false;
  // The index needs no check: openJoypad stores only ids that exist, and joypads are never
  // removed.
  out = joypads_[static_cast<size_t>(it->second)].shown;
  return true;
}

void HeadlessHost::closeJoypad(int handle) { openJoypads_.erase(handle); }

bool HeadlessHost::imeCandidates(input::ImeCandidates& out) {
  if (!candidates_) return false;
  out = *candidates_;
  return true;
}

int HeadlessHost::addJoypad(const std::string& instanceName, const std::string& productName) {
  Joypad j;
  j.instance.id = static_cast<int>(joypads_.size());
  j.instance.instanceName = instanceName;
  j.instance.productName = productName;
  joypads_.push_back(j);
  return j.instance.id;
}

// The pointer leads into the vector, so it must not be kept across addJoypad, which may move the
// elements.
input::RawJoypadState* HeadlessHost::joypadShown(int instanceId) {
  if (instanceId < 0 || instanceId >= static_cast<int>(joypads_.size())) return nullptr;
  return &joypads_[static_cast<size_t>(instanceId)].shown;
}

void HeadlessHost::setJoypadAxis(int instanceId, int axis, int raw) {
  input::RawJoypadState* shown = joypadShown(instanceId);
  // An unknown joypad or axis is ignored; a raw value of 40000 is stored as 32767.
  if (shown != nullptr && axis >= 0 && axis < input::kJoypadAxes) shown->axes[axis] = std::clamp(raw, -32768, 32767);
}

void HeadlessHost::setJoypadButton(int instanceId, int index, bool down) {
  input::RawJoypadState* shown = joypadShown(instanceId);
  if (shown != nullptr && index >= 0 && index < input::kJoypadButtons) shown->buttons[index] = down;
}

void HeadlessHost::setJoypadHat(int instanceId, int index, uint32_t hundredthsOfDegree) {
  input::RawJoypadState* shown = joypadShown(instanceId);
  if (shown != nullptr && index >= 0 && index < input::kJoypadHats) shown->hats[index] = hundredthsOfDegree;
}

void HeadlessHost::setImeCandidates(const input::ImeCandidates* candidates) {
  if (candidates != nullptr) {
    candidates_ = *candidates;
  } else {
    candidates_.reset();
  }
}

}  // namespace platform
