/*
 * Stands in for a real window by recording what callers ask for in plain members, and hands
 * scripted events back in the order they were queued.
 */
#include "platform/headless_host.h"

namespace platform {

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
  while (!events_.empty()) {
    out.push_back(std::move(events_.front()));
    events_.pop_front();
  }
}

void HeadlessHost::messageBox(const std::string& caption, const std::string& text) {
  lastMessageBox_ = caption + ": " + text;
}

// focus_ changes at once, while the matching event waits in the queue until pollEvents moves it
// out.
void HeadlessHost::queueFocus(bool focused) {
  focus_ = focused;
  HostEvent e;
  e.type = focused ? HostEvent::Type::FocusGained : HostEvent::Type::FocusLost;
  events_.push_back(e);
}

}  // namespace platform
