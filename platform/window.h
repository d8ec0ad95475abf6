// Windows on the virtual desktop: one class registry, windows with a window
// procedure, a message queue of posted messages and direct sending, window
// geometry and style, the mouse cursor, and the test for another running copy
// of the program.  The layer shows at most one window through the host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/messages.h"

namespace platform {

class Region;

using WindowProc = MessageResult (*)(WindowHandle, uint32_t, MessageParam, MessageLong);

// Window style bits (the layer's own).
namespace style {
constexpr uint32_t Popup = 1u << 0;
constexpr uint32_t Caption = 1u << 1;
constexpr uint32_t SysMenu = 1u << 2;
constexpr uint32_t MinimizeBox = 1u << 3;
constexpr uint32_t MaximizeBox = 1u << 4;
constexpr uint32_t Visible = 1u << 5;
}  // namespace style

namespace exstyle {
constexpr uint32_t WindowEdge = 1u << 0;
constexpr uint32_t ClientEdge = 1u << 1;
constexpr uint32_t Topmost = 1u << 2;
constexpr uint32_t ToolWindow = 1u << 3;
}  // namespace exstyle

struct Message {
  WindowHandle window = kNoWindow;
  uint32_t id = 0;
  MessageParam wparam = 0;
  MessageLong lparam = 0;
};

// Which messages `peekMessage` looks at.
enum class PeekFilter {
  Any,             // every message of the thread
  ThreadMessages,  // only messages posted to no window (such as Quit)
  Window,          // only messages of the given window
};

struct WindowCreateParams {
  std::string_view className;
  std::string_view title;  // Shift-JIS
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool hasMenu = false;
  bool messageOnly = false;  // never shown; only receives messages
};

bool registerWindowClass(std::string_view className, WindowProc proc);
bool unregisterWindowClass(std::string_view className);

// Creates a window; sends Create before it returns.  kNoWindow on failure.
WindowHandle createWindow(const WindowCreateParams& params);
// Sends Destroy, then removes the window and its waiting messages.
bool destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);

// True when a window of this class exists in this process or another running
// copy of the program holds the class's instance lock.  Otherwise this
// process takes the lock, in the same step, and holds it until it ends (as
// it does at the first window of the class): of two copies started at once,
// one finds the other.
bool findWindowOfClass(std::string_view className);
// The file whose lock a running copy holds for the class (a UTF-8 path).
std::string instanceLockPath(std::string_view className);

MessageResult sendMessage(WindowHandle window, uint32_t id, MessageParam wparam, MessageLong lparam);
bool postMessage(WindowHandle window, uint32_t id, MessageParam wparam, MessageLong lparam);
void postQuitMessage(int exitCode);
// Looks at the next matching message, taking it from the queue when `remove`.
// Host events are collected first.
bool peekMessage(Message& out, PeekFilter filter, WindowHandle window, bool remove);
MessageResult dispatchMessage(const Message& message);
MessageResult defaultWindowProc(WindowHandle window, uint32_t id, MessageParam wparam, MessageLong lparam);
// Number of messages waiting in the queue (tests).
size_t pendingMessageCount();
// Number of messages waiting for one window.
size_t pendingMessageCount(WindowHandle window);
// Removes the waiting messages of a window with this id and first parameter.
void removeMessages(WindowHandle window, uint32_t id, MessageParam wparam);

bool setWindowText(WindowHandle window, std::string_view titleSjis);
bool getWindowRect(WindowHandle window, Rect& out);
// The client area: (0, 0, width, height).
bool getClientRect(WindowHandle window, Rect& out);
bool clientToScreen(WindowHandle window, Point& point);
uint32_t windowStyle(WindowHandle window);
uint32_t windowExStyle(WindowHandle window);
bool setWindowStyle(WindowHandle window, uint32_t style);
bool setWindowExStyle(WindowHandle window, uint32_t exStyle);
bool setWindowMenuAttached(WindowHandle window, bool attached);

namespace swp {
constexpr uint32_t NoMove = 1;
constexpr uint32_t NoSize = 2;
constexpr uint32_t NoRedraw = 4;
constexpr uint32_t Topmost = 8;
}  // namespace swp
bool setWindowPos(WindowHandle window, int x, int y, int width, int height, uint32_t flags);
bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint);

// The window rectangle whose client area is `client` for this style.
Rect adjustWindowRect(const Rect& client, uint32_t style, bool hasMenu, uint32_t exStyle);

// The window's shape; null restores the rectangle.  The window copies it.
bool setWindowRegion(WindowHandle window, const Region* region, bool redraw);

// The cursor: shown while the show count is 0 or more and a cursor is set.
int showCursor(bool show);
void setCursorArrow(bool arrow);
bool cursorVisible();

void setActiveWindow(WindowHandle window);
void setForegroundWindow(WindowHandle window);
bool isWindowActive(WindowHandle window);
bool setImeEnabled(WindowHandle window, bool enabled);
bool imeEnabled(WindowHandle window);

// The names that come with a DropFiles message (Shift-JIS); the receiver
// hands the list back with `finishDroppedFiles`.
struct DroppedFileList {
  std::vector<std::string> names;
};
void finishDroppedFiles(DroppedFileList* list);

}  // namespace platform
