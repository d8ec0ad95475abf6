// Window messages of the layer's message queue and window procedures, with
// the parameter values their handlers look at.  The numbers are the layer's
// own; they stay below 0x400 so that programs can use the range above for
// private messages.
#pragma once

#include <cstdint>

namespace platform {

using WindowHandle = uint32_t;
constexpr WindowHandle kNoWindow = 0;

using MessageParam = uintptr_t;  // the first message parameter
using MessageLong = intptr_t;    // the second message parameter
using MessageResult = intptr_t;

namespace msg {
constexpr uint32_t Create = 0x001;
constexpr uint32_t Destroy = 0x002;
constexpr uint32_t Move = 0x003;         // lparam: client left (low 16) and top (high 16)
constexpr uint32_t Size = 0x004;         // wparam: size kind; lparam: client width, height
constexpr uint32_t Activate = 0x005;     // wparam low word: 1 active, 0 inactive
constexpr uint32_t ActivateApp = 0x006;  // wparam: 1 active, 0 inactive
constexpr uint32_t Paint = 0x007;
constexpr uint32_t Close = 0x008;
constexpr uint32_t Quit = 0x009;           // wparam: exit code
constexpr uint32_t SetCursor = 0x00A;      // wparam: window
constexpr uint32_t DisplayChange = 0x00B;  // wparam: bits per pixel; lparam: width, height
constexpr uint32_t Moving = 0x00C;         // lparam: Rect* proposed window rectangle
constexpr uint32_t Command = 0x00D;
constexpr uint32_t SysCommand = 0x00E;  // wparam: syscmd value
constexpr uint32_t DropFiles = 0x00F;   // wparam: DroppedFiles*
constexpr uint32_t MciNotify = 0x010;

constexpr uint32_t KeyDown = 0x020;  // wparam: virtual-key code
constexpr uint32_t KeyUp = 0x021;
constexpr uint32_t Char = 0x022;  // wparam: one Shift-JIS byte
constexpr uint32_t SysKeyDown = 0x023;
constexpr uint32_t SysKeyUp = 0x024;
constexpr uint32_t SysChar = 0x025;

constexpr uint32_t MouseMove = 0x030;  // lparam: x (low 16), y (high 16) in the client area
constexpr uint32_t LButtonDown = 0x031;
constexpr uint32_t LButtonUp = 0x032;
constexpr uint32_t RButtonDown = 0x033;
constexpr uint32_t RButtonUp = 0x034;
constexpr uint32_t MButtonDown = 0x035;
constexpr uint32_t MButtonUp = 0x036;
constexpr uint32_t MouseWheel = 0x037;  // wparam high 16: signed wheel delta

constexpr uint32_t ImeStartComposition = 0x040;
constexpr uint32_t ImeEndComposition = 0x041;
constexpr uint32_t ImeComposition = 0x042;
constexpr uint32_t ImeSetContext = 0x043;
constexpr uint32_t ImeNotify = 0x044;
}  // namespace msg

namespace syscmd {
constexpr uintptr_t Close = 1;
constexpr uintptr_t Maximize = 2;
constexpr uintptr_t Minimize = 3;
constexpr uintptr_t ScreenSave = 4;
}  // namespace syscmd

namespace sizekind {
constexpr uintptr_t Restored = 0;
constexpr uintptr_t Minimized = 1;
constexpr uintptr_t Maximized = 2;
}  // namespace sizekind

// Packs two signed 16-bit values into a message parameter.
inline MessageLong packPoint(int low, int high) {
  return static_cast<MessageLong>((static_cast<uint32_t>(low) & 0xFFFFu) |
                                  ((static_cast<uint32_t>(high) & 0xFFFFu) << 16));
}
inline int lowWord(MessageLong v) { return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFFu); }
inline int highWord(MessageLong v) { return static_cast<int16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFFu); }

}  // namespace platform
