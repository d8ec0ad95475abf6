// Turns the host's input events into the messages a window procedure reads:
// key down and up with virtual-key codes, typed characters as one Char
// message per Shift-JIS byte, input-method composition messages while the
// window lets the input method work, mouse moves, buttons and the wheel.
// The same events keep the state of platform/input up to date.
#pragma once

#include "platform/host.h"
#include "platform/messages.h"

namespace platform {

// Virtual-key codes of the keys whose numbers the engine relies on.
namespace vk {
constexpr uint32_t Back = 0x08;
constexpr uint32_t Tab = 0x09;
constexpr uint32_t Return = 0x0D;
constexpr uint32_t Shift = 0x10;
constexpr uint32_t Control = 0x11;
constexpr uint32_t Menu = 0x12;  // Alt
constexpr uint32_t Escape = 0x1B;
constexpr uint32_t Space = 0x20;
constexpr uint32_t Left = 0x25;
constexpr uint32_t Up = 0x26;
constexpr uint32_t Right = 0x27;
constexpr uint32_t Down = 0x28;
constexpr uint32_t Delete = 0x2E;
}  // namespace vk

// The virtual-key code of a key given by its USB usage number; 0 for none.
uint32_t virtualKeyFromScancode(int scancode);

// Notes one input event in the input state and posts its messages to
// `window`.
void postInputEventMessages(WindowHandle window, const HostEvent& event);

}  // namespace platform
