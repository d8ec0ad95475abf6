// The windows' shared state: the class registry, the windows, the message
// queue, the cursor and the instance locks (kept by window.cpp; the tests'
// resets reach it too).
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/region.h"
#include "platform/window.h"

namespace platform {

struct WindowData {
  std::string className;
  WindowProc proc = nullptr;
  std::string title;  // Shift-JIS
  uint32_t style = 0;
  uint32_t exStyle = 0;
  Rect rect;  // window rectangle on the desktop
  bool hasMenu = false;
  bool onHost = false;  // this window is the one the host shows
  bool imeEnabled = true;
  std::unique_ptr<Region> region;
};

struct WindowSystem {
  std::map<std::string, WindowProc, std::less<>> classes;
  std::map<WindowHandle, WindowData> windows;
  std::deque<Message> queue;
  WindowHandle nextHandle = 1;
  int cursorShowCount = 0;
  bool cursorArrow = true;
  WindowHandle focusWindow = kNoWindow;  // the host window while it has focus
  // The instance locks this process holds, by window class: the open lock
  // files, kept open until the process ends.
  std::map<std::string, int, std::less<>> locks;
  std::string lockDirectory;
};

WindowSystem& windowSystem();

}  // namespace platform
