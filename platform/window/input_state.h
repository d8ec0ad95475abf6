// The record behind the input devices, the keys, the mouse and the
// composition of the input method: what platform/input keeps, for the code
// that works on it beside input.cpp (the tests' resets).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/input.h"

namespace platform::input {

struct AxisSetting {
  int minimum = -32768;
  int maximum = 32767;
  int deadZone = 0;
};

struct DeviceData {
  DeviceKind kind = DeviceKind::Keyboard;
  int instanceId = 0;
  int joypad = -1;  // the host's handle of an open joypad
  bool acquired = false;
  bool notify = false;
  bool signalled = false;
  AxisSetting axes[kJoypadAxes];
};

struct InputState {
  bool created = false;
  bool initialized = false;
  std::map<Device, DeviceData> devices;
  Device nextDevice = 1;
  uint8_t keys[kKeyCount] = {};
  Point cursor;
  int buttons = 0;
  bool composing = false;
  std::string composition;
  int cursorByte = 0;
  std::vector<uint32_t> clauses;
  std::deque<std::string> results;
};

InputState& inputState();

}  // namespace platform::input
