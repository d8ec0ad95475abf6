// The window styles of the main window, one row per style index; the
// program uses row 0.
#pragma once

#include <cstdint>

#include "platform/window.h"

// One pair of plain and extended styles for window mode and one pair for full screen, so a mode
// change needs only the row.
struct WindowStyleRow {
  uint32_t windowStyle;
  uint32_t windowExStyle;
  uint32_t fullScreenStyle;
  uint32_t fullScreenExStyle;
};

constexpr int kWindowStyleRowCount = 5;

// An index outside 0 to 4 falls back to row 0; both -1 and 5 do.
inline const WindowStyleRow& WindowStyleOf(int index) {
  using namespace platform;
  // Static storage keeps the returned reference valid after the call. The rows differ only in
  // their window-mode styles.
  static constexpr WindowStyleRow kRows[kWindowStyleRowCount] = {
      {style::Popup | style::Caption | style::SysMenu | style::MinimizeBox, exstyle::WindowEdge | exstyle::ClientEdge,
       style::Popup, exstyle::Topmost},
      {style::Popup | style::SysMenu, exstyle::WindowEdge | exstyle::ClientEdge, style::Popup, exstyle::Topmost},
      {style::Popup | style::SysMenu, 0, style::Popup, exstyle::Topmost},
      {style::Popup | style::Caption | style::SysMenu | style::MinimizeBox, exstyle::ToolWindow, style::Popup,
       exstyle::Topmost},
      {style::Popup | style::SysMenu, exstyle::ToolWindow, style::Popup, exstyle::Topmost},
  };
  return kRows[index >= 0 && index < kWindowStyleRowCount ? index : 0];
}
