// Windows, their class registry and message queue, geometry on the virtual
// desktop, the cursor and the second-instance lock (see window.h).
#include "platform/window.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/host.h"
#include "platform/window/input_events.h"
#include "platform/window/window_system.h"
#include "platform/posix/lock_file.h"
#include "platform/movie.h"
#include "platform/region.h"
#include "platform/text.h"

namespace platform {

// Holds the windows, classes, queue, focus and cursor in one shared record and drives the window
// procedures. At most one window at a time is shown by the host; others exist only in the table.
// Each peekMessage first collects the host's events: closing, focus, moves and repaints are sent
// straight to the procedure, while input is posted to the queue, to be taken out by peekMessage
// and handed on by dispatchMessage. A procedure can destroy windows while a message is being sent,
// so a WindowData pointer must be looked up again after sendMessage.
WindowSystem& windowSystem() {
  static WindowSystem s;
  return s;
}

namespace {

WindowData* find(WindowHandle w) {
  auto it = windowSystem().windows.find(w);
  return it == windowSystem().windows.end() ? nullptr : &it->second;
}

// Frame widths the layer gives each style, so that window and client
// rectangles differ the way programs expect.
Rect frameInsets(uint32_t st, bool hasMenu, uint32_t ex) {
  // The four fields are widths to take off each side, not a rectangle. A normal caption, a client
  // edge and a menu together give left 3 + 2 = 5, top 3 + 20 + 2 + 20 = 45, right 5 and bottom 5.
  Rect in;
  if (st & style::Caption) {
    int caption = (ex & exstyle::ToolWindow) ? 16 : 20;
    in = Rect{3, 3 + caption, 3, 3};
  }
  if (ex & exstyle::ClientEdge) {
    in.left += 2;
    in.top += 2;
    in.right += 2;
    in.bottom += 2;
  }
  if (hasMenu) in.top += 20;
  return in;
}

Rect clientOnDesktop(const WindowData& w) {
  Rect in = frameInsets(w.style, w.hasMenu, w.exStyle);
  Rect c{w.rect.left + in.left, w.rect.top + in.top, w.rect.right - in.right, w.rect.bottom - in.bottom};
  // A window smaller than its frame gets an empty client area, never a negative size.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

void updateHostGeometry(const WindowData& w) {
  if (w.onHost) host().setClientRect(clientOnDesktop(w));
}

void updateHostCursor() { host().setCursorVisible(cursorVisible()); }

}  // namespace

std::string instanceLockPath(std::string_view className) {
  return lockfile::path(windowSystem().lockDirectory, className);
}

namespace {

// Takes the class's instance lock unless this process holds it already;
// false when another running copy holds it.  Once taken, the lock is kept
// for the life of the process: a copy started at the same moment finds it
// taken from the test on, never dropped between the test and the window.
// A lock file that cannot be opened stands for no other copy.
bool holdInstanceLock(std::string_view className) {
  // The descriptor stays open in locks, and this entry keeps a second call from competing with the
  // process's own lock.
  if (windowSystem().locks.contains(className)) return true;
  int fd = lockfile::open(instanceLockPath(className));
  if (fd < 0) return true;
  if (!lockfile::tryLock(fd)) {
    lockfile::close(fd);
    return false;
  }
  windowSystem().locks.emplace(std::string(className), fd);
  return true;
}

void setFocus(WindowHandle w, bool focused) {
  WindowHandle before = windowSystem().focusWindow;
  windowSystem().focusWindow = focused ? w : kNoWindow;
  // The new focus is stored before the messages go out, so isWindowActive already gives the new
  // answer inside the procedure; a repeated event sends nothing.
  if (before == windowSystem().focusWindow) return;
  sendMessage(w, msg::ActivateApp, focused ? 1 : 0, 0);
  sendMessage(w, msg::Activate, focused ? 1 : 0, 0);
}

void handleHostEvent(WindowHandle w, const HostEvent& e) {
  using T = HostEvent::Type;
  WindowData* data = find(w);
  // An earlier event of the same batch may have destroyed the window.
  if (data == nullptr) return;
  switch (e.type) {
    case T::CloseRequested:
      // defaultWindowProc turns this into Close, and Close into destroyWindow, so a procedure can
      // step in at either stage.
      sendMessage(w, msg::SysCommand, syscmd::Close, 0);
      break;
    case T::FocusGained:
    case T::FocusLost:
      setFocus(w, e.type == T::FocusGained);
      break;
    case T::Moved: {
      // The position travels in the 16-bit words of the Move message: a
      // window lies within their range, wherever the host says it went.
      const int x = std::clamp(e.x, INT16_MIN, INT16_MAX), y = std::clamp(e.y, INT16_MIN, INT16_MAX);
      Rect client = clientOnDesktop(*data);
      // The host reports the client's corner, so the whole window moves by the difference: a
      // client at x 103 reported at 203 shifts both side edges by 100. The subtraction is done in
      // 64 bits as it can exceed an int.
      const int64_t dx = int64_t{x} - client.left, dy = int64_t{y} - client.top;
      // setWindowPos has already changed the rectangle for its own moves, so a host report of the
      // same place ends here and no second Move is sent.
      if (dx == 0 && dy == 0) break;
      data->rect = Rect{clampToInt(data->rect.left + dx), clampToInt(data->rect.top + dy),
                        clampToInt(data->rect.right + dx), clampToInt(data->rect.bottom + dy)};
      sendMessage(w, msg::Move, 0, packPoint(x, y));
      break;
    }
    case T::Maximized: {
      Rect client = clientOnDesktop(*data);
      sendMessage(w, msg::Size, sizekind::Maximized, packPoint(client.width(), client.height()));
      break;
    }
    case T::DisplayChanged:
      sendMessage(w, msg::DisplayChange, static_cast<MessageParam>(e.bits), packPoint(e.width, e.height));
      break;
    case T::Exposed:
      sendMessage(w, msg::Paint, 0, 0);
      break;
    default:
      postInputEventMessages(w, e);
      break;
  }
}

// Collects the host's waiting events and turns them into messages.
void collectHostEvents() {
  movie::serviceAll();
  WindowHandle hostWindow = kNoWindow;
  for (auto& [h, w] : windowSystem().windows) {
    if (w.onHost) hostWindow = h;
  }
  if (hostWindow == kNoWindow) return;
  std::vector<HostEvent> events;
  // The events go into a local list, as a procedure called below may peek again and collect on its
  // own.
  host().pollEvents(events);
  for (const HostEvent& e : events) handleHostEvent(hostWindow, e);
}

// ThreadMessages takes messages posted without a window, such as Quit; the Window filter for a
// real window passes over them.
bool matches(const Message& m, PeekFilter filter, WindowHandle window) {
  switch (filter) {
    case PeekFilter::Any:
      return true;
    case PeekFilter::ThreadMessages:
      return m.window == kNoWindow;
    case PeekFilter::Window:
      return m.window == window;
  }
  return false;
}

}  // namespace

bool registerWindowClass(std::string_view className, WindowProc proc) {
  if (className.empty() || proc == nullptr) return false;
  // emplace leaves an existing entry alone, so a duplicate name fails and the first procedure
  // stays.
  auto [it, inserted] = windowSystem().classes.emplace(std::string(className), proc);
  return inserted;
}

bool unregisterWindowClass(std::string_view className) {
  auto it = windowSystem().classes.find(className);
  if (it == windowSystem().classes.end()) return false;
  for (auto& [h, w] : windowSystem().windows) {
    if (w.className == className) return false;  // still in use
  }
  windowSystem().classes.erase(it);
  return true;
}

WindowHandle createWindow(const WindowCreateParams& p) {
  auto cls = windowSystem().classes.find(p.className);
  if (cls == windowSystem().classes.end()) return kNoWindow;

  bool firstOnHost = true;
  for (auto& [h, w] : windowSystem().windows) {
    if (w.onHost) firstOnHost = false;
  }

  WindowData data;
  data.className = std::string(p.className);
  data.proc = cls->second;
  data.title = std::string(p.title);
  data.style = p.style;
  data.exStyle = p.exStyle;
  data.rect = Rect{p.x, p.y, p.x + p.width, p.y + p.height};
  data.hasMenu = p.hasMenu;
  // Only one window can be on the host, and one made just for messages does not claim the place.
  // Once that window is destroyed, the next one created can take it.
  data.onHost = firstOnHost && !p.messageOnly;
  if (data.onHost) {
    // Opened before a handle is given out, so a failure leaves nothing in the table.
    if (!host().openWindow(text::sjisToUtf8(data.title), clientOnDesktop(data), (p.style & style::Visible) != 0)) {
      return kNoWindow;
    }
  }
  WindowHandle handle = windowSystem().nextHandle++;
  bool focused = data.onHost && host().hasFocus();
  windowSystem().windows.emplace(handle, std::move(data));
  // A copy allowed to run beside another runs without the lock.
  holdInstanceLock(p.className);
  // The focus is set without activation messages, and before Create, so the procedure sees its own
  // window as active. A later FocusGained while it still holds the focus sends nothing.
  if (focused) windowSystem().focusWindow = handle;
  sendMessage(handle, msg::Create, 0, 0);
  if (focused) updateHostCursor();
  return handle;
}

bool destroyWindow(WindowHandle window) {
  WindowData* w = find(window);
  if (w == nullptr) return false;
  sendMessage(window, msg::Destroy, 0, 0);
  w = find(window);  // the procedure may have changed the table
  // A procedure that destroyed the window itself has already done the rest.
  if (w == nullptr) return true;
  if (w->onHost) host().closeWindow();
  windowSystem().windows.erase(window);
  if (windowSystem().focusWindow == window) windowSystem().focusWindow = kNoWindow;
  // Messages still waiting for the window go with it; one from postQuitMessage has no window and
  // stays.
  std::erase_if(windowSystem().queue, [&](const Message& m) { return m.window == window; });
  return true;
}

bool isWindow(WindowHandle window) { return find(window) != nullptr; }

bool findWindowOfClass(std::string_view className) {
  for (auto& [h, w] : windowSystem().windows) {
    if (w.className == className) return true;
  }
  // With no such window here, another copy is looked for through the lock. When the lock is free,
  // this call takes it and keeps it, so asking also claims the class.
  return !holdInstanceLock(className);
}

MessageResult sendMessage(WindowHandle window, uint32_t id, MessageParam wparam, MessageLong lparam) {
  WindowData* w = find(window);
  if (w == nullptr) return 0;
  return w->proc(window, id, wparam, lparam);
}

bool postMessage(WindowHandle window, uint32_t id, MessageParam wparam, MessageLong lparam) {
  // No window is accepted and makes a message for the thread.
  if (window != kNoWindow && find(window) == nullptr) return false;
  windowSystem().queue.push_back(Message{window, id, wparam, lparam});
  return true;
}

void postQuitMessage(int exitCode) {
  windowSystem().queue.push_back(Message{kNoWindow, msg::Quit, static_cast<MessageParam>(exitCode), 0});
}

bool peekMessage(Message& out, PeekFilter filter, WindowHandle window, bool remove) {
  collectHostEvents();
  auto& q = windowSystem().queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    // Messages that do not match stay queued in their order.
    if (!matches(*it, filter, window)) continue;
    out = *it;
    if (remove) q.erase(it);
    return true;
  }
  return false;
}

MessageResult dispatchMessage(const Message& message) {
  if (message.window == kNoWindow) return 0;
  return sendMessage(message.window, message.id, message.wparam, message.lparam);
}

MessageResult defaultWindowProc(WindowHandle window, uint32_t id, MessageParam wparam, MessageLong) {
  switch (id) {
    case msg::Close:
      destroyWindow(window);
      return 0;
    case msg::SysCommand:
      if (wparam == syscmd::Close) sendMessage(window, msg::Close, 0, 0);
      return 0;
    case msg::SetCursor:
      setCursorArrow(true);
      return 1;
    default:
      return 0;
  }
}

size_t pendingMessageCount() { return windowSystem().queue.size(); }

size_t pendingMessageCount(WindowHandle window) {
  return static_cast<size_t>(std::count_if(windowSystem().queue.begin(), windowSystem().queue.end(),
                                           [&](const Message& m) { return m.window == window; }));
}

void removeMessages(WindowHandle window, uint32_t id, MessageParam wparam) {
  std::erase_if(windowSystem().queue,
                [&](const Message& m) { return m.window == window && m.id == id && m.wparam == wparam; });
}

bool setWindowText(WindowHandle window, std::string_view titleSjis) {
  WindowData* w = find(window);
  if (w == nullptr) return false;
  w->title = std::string(titleSjis);
  if (w->onHost) host().setTitle(text::sjisToUtf8(w->title));
  return true;
}

bool getWindowRect(WindowHandle window, Rect& out) {
  WindowData* w = find(window);
  if (w == nullptr) return false;
  out = w->rect;
  return true;
}

bool getClientRect(WindowHandle window, Rect& out) {
  WindowData* w = find(window);
  if (w == nullptr) return false;
  Rect c = clientOnDesktop(*w);
  out = Rect{0, 0, c.width(), c.height()};
  return true;
}

// An unknown window leaves the point as it was. With the client's corner at 103, 123, the point
// 10, 20 becomes 113, 143.
bool clientToScreen(WindowHandle window, Point& point) {
  WindowData* w = find(window);
  if (w == nullptr) return false;
  Rect c = clientOnDesktop(*w);
  point.x += c.left;
  point.y += c.top;
  return true;
}

uint32_t windowStyle(WindowHandle window) {
  WindowData* w = find(window);
  return w == nullptr ? 0 : w->style;
}

uint32_t windowExStyle(WindowHandle window) {
  WindowData* w = find(window);
  return w == nullptr ? 0 : w->exStyle;
}

bool setWindowStyle(WindowHandle window, uint32_t st) {
  WindowData* w = find(window);
  if (w == nullptr) return false;
  bool wasVisible = (w->style & style::Visible) != 0;
  w->style = st;
  // The outer rectangle stays and the client area changes: a 640 by 480 window with only a normal
  // caption goes from 634 by 454 to 640 by 480 when it loses it.
  updateHostGeometry(*w);
  bool visible = (st & style::Visible) != 0;
  if (w->onHost && visible != wasVisible) host().setVisible(visible);
  return true;
}

bool setWindowExStyle(WindowHandle window, uint32_t ex) {
  WindowData* w = find(window);
  if (w == nullptr) return false;
  w->exStyle = ex;
  updateHostGeometry(*w);
  return true;
}

bool setWindowMenuAttached(WindowHandle window, bool attached) {
  WindowData* w = find(window);
  if (w == nullptr) return false;
  w->hasMenu = attached;
  updateHostGeometry(*w);
  return true;
}

bool setWindowPos(WindowHandle window, int x, int y, int width, int height, uint32_t flags) {
  WindowData* w = find(window);
  if (w == nullptr) return false;
  Rect before = w->rect;
  Rect clientBefore = clientOnDesktop(*w);
  Rect r = w->rect;
  if ((flags & swp::NoMove) == 0) {
    // The far edges move first, while r still holds the old corner; from left 10 and right 110, x
    // = 50 gives right 150.
    r.right += x - r.left;
    r.bottom += y - r.top;
    r.left = x;
    r.top = y;
  }
  if ((flags & swp::NoSize) == 0) {
    r.right = r.left + (width < 0 ? 0 : width);
    r.bottom = r.top + (height < 0 ? 0 : height);
  }
  if (flags & swp::Topmost) w->exStyle |= exstyle::Topmost;
  w->rect = r;
  if (r == before) return true;
  updateHostGeometry(*w);
  Rect client = clientOnDesktop(*w);
  // Move and Size tell of the client area, each sent only if that part differs from before the
  // call.
  if (client.left != clientBefore.left || client.top != clientBefore.top) {
    sendMessage(window, msg::Move, 0, packPoint(client.left, client.top));
  }
  // The Move message may have destroyed the window.
  w = find(window);
  if (w != nullptr && (client.width() != clientBefore.width() || client.height() != clientBefore.height())) {
    sendMessage(window, msg::Size, sizekind::Restored, packPoint(client.width(), client.height()));
  }
  return true;
}

bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool) {
  return setWindowPos(window, x, y, width, height, 0);
}

// The reverse of clientOnDesktop: a client area of 0, 0, 640, 480 with only a normal caption gives
// -3, -23, 643, 483.
Rect adjustWindowRect(const Rect& client, uint32_t st, bool hasMenu, uint32_t ex) {
  Rect in = frameInsets(st, hasMenu, ex);
  return Rect{client.left - in.left, client.top - in.top, client.right + in.right, client.bottom + in.bottom};
}

bool setWindowRegion(WindowHandle window, const Region* region, bool) {
  WindowData* w = find(window);
  if (w == nullptr) return false;
  // The window keeps its own copy, so it does not depend on the caller's region afterwards; null
  // removes the region.
  w->region = region != nullptr ? std::make_unique<Region>(*region) : nullptr;
  if (w->onHost) host().setShape(w->region.get());
  return true;
}

int showCursor(bool show) {
  // Calls add up: two with false need two with true to undo them.
  windowSystem().cursorShowCount += show ? 1 : -1;
  updateHostCursor();
  return windowSystem().cursorShowCount;
}

void setCursorArrow(bool arrow) {
  if (windowSystem().cursorArrow == arrow) return;
  windowSystem().cursorArrow = arrow;
  updateHostCursor();
}

bool cursorVisible() { return windowSystem().cursorShowCount >= 0 && windowSystem().cursorArrow; }

void setActiveWindow(WindowHandle window) {
  WindowData* w = find(window);
  // focusWindow is not touched here; it changes when the host reports the focus.
  if (w != nullptr && w->onHost) host().raise();
}

void setForegroundWindow(WindowHandle window) { setActiveWindow(window); }

// focusWindow is kNoWindow while nothing has the focus, so that handle must not count as active.
bool isWindowActive(WindowHandle window) { return window != kNoWindow && windowSystem().focusWindow == window; }

bool setImeEnabled(WindowHandle window, bool enabled) {
  WindowData* w = find(window);
  if (w == nullptr) return false;
  w->imeEnabled = enabled;
  return true;
}

bool imeEnabled(WindowHandle window) {
  WindowData* w = find(window);
  return w != nullptr && w->imeEnabled;
}

// Takes ownership of the list; null is allowed.
void finishDroppedFiles(DroppedFileList* list) { delete list; }

}  // namespace platform
