// The engine started on the headless host with fresh input devices, and
// helpers that script host input events.
#pragma once

#include <string>

#include "engine/graphics/screen.h"
#include "engine/input/input.h"
#include "engine/system/engine_startup.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "platform/input.h"
#include "platform/testing/input_testing.h"
#include "support/engine_fixture.h"

class InputTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::input::resetForTests();
    DirectInput() = DirectInputState{};
  }
  void TearDown() override {
    if (started_) EngineShutdown();
    platform::input::resetForTests();
    EngineTest::TearDown();
  }

  void Start(int windowMode = 1) {
    SetScreenMode(600, 450, 16, -1);
    ChangeWindowMode(windowMode);
    ASSERT_EQ(EngineStartup(), 0);
    started_ = true;
  }

  // Queues one host event and lets the pump collect it.
  void Deliver(const platform::HostEvent& e) {
    host().queueEvent(e);
    PumpWindowMessages();
  }
  void Key(int usage, bool down) {
    platform::HostEvent e;
    e.type = down ? platform::HostEvent::Type::KeyDown : platform::HostEvent::Type::KeyUp;
    e.scancode = usage;
    Deliver(e);
  }
  void Mouse(platform::HostEvent::Type type, int x, int y, int button = 0) {
    platform::HostEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = button;
    Deliver(e);
  }
  void Text(const std::string& utf8) {
    platform::HostEvent e;
    e.type = platform::HostEvent::Type::TextInput;
    e.text = utf8;
    Deliver(e);
  }

  bool started_ = false;
};

// Host text is UTF-8; plain literals in the tests are Shift-JIS.
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
