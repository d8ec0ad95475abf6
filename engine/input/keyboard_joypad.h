// The keyboard and the joypads: start and end of the input devices, the key
// check that re-reads the key table at most once per millisecond, and the two
// input message flags.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "platform/input.h"

constexpr int kJoypadMax = 8;
constexpr int kKeyTableSize = 256;
// Range and dead zone every joypad's X and Y axes get.
constexpr int kJoypadAxisMin = -1000;
constexpr int kJoypadAxisMax = 1000;
constexpr int kJoypadDeadZone = 2500;

struct JoypadRecord {
  platform::input::Device device;
  int event;  // 1 when the change signal is set up
  platform::input::JoypadState state;
};

struct DirectInputState {
  int object;  // 1 while the input system is made and initialised
  platform::input::Device keyboard;
  int keyboardEvent;  // 1 when the keyboard's change signal is set up
  uint32_t lastReadTime;
  uint8_t keys[kKeyTableSize];
  int joypadCount;
  JoypadRecord joypads[kJoypadMax];
  int inputMessageFlagA;
  int inputMessageFlagB;
};

// The record itself (tests and the modules of the input subsystem).
DirectInputState& DirectInput();

int InitDirectInput();
int TermDirectInput();
int UpdateKeyboardState();
// Sets up one attached joypad; 1 to go on with the next, 0 to stop.
int EnumJoypadCallback(const platform::input::JoypadInstance& instance);

int SetInputMessageFlagA();
int ClearInputMessageFlagA();
int SetInputMessageFlagB();
int ClearInputMessageFlagB();
