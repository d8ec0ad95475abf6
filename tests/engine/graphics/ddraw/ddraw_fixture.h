// The engine started on the headless host with a desktop the test chooses,
// in window mode or full screen, and helpers that read and write the pixels
// of surfaces.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/system/engine_startup.h"
#include "engine/system/window_mode.h"
#include "platform/testing/fault_testing.h"
#include "platform/surface.h"
#include "support/engine_fixture.h"

class DirectDrawTest : public testsupport::EngineTest {
 protected:
  void TearDown() override {
    EngineShutdown();
    platform::fault::clearAll();
    EngineTest::TearDown();
  }

  // Starts the engine on a desktop of this size and depth, with graphs kept
  // in pieces of this renderer (the tests read their surfaces).
  void Start(int width, int height, int bits, int windowMode, int desktopWidth = 320, int desktopHeight = 240,
             int desktopBits = 16, bool rgb555 = false) {
    platform::DesktopInfo d{desktopWidth, desktopHeight, desktopBits, 60};
    d.rgb555 = rgb555;
    host().setDesktop(d);
    SetScreenMode(width, height, bits, 0);
    ChangeWindowMode(windowMode);
    SetUse3DGraphs(0);
    ASSERT_EQ(EngineStartup(), 0);
  }

  static uint32_t Pixel(platform::Surface* s, int x, int y) {
    uint32_t v = 0;
    int bytes = s->format().bytesPerPixel();
    std::memcpy(&v, s->rowPointer(y) + static_cast<size_t>(x) * bytes, static_cast<size_t>(bytes));
    return v;
  }
  static void SetPixel(platform::Surface* s, int x, int y, uint32_t v) {
    int bytes = s->format().bytesPerPixel();
    std::memcpy(s->rowPointer(y) + static_cast<size_t>(x) * bytes, &v, static_cast<size_t>(bytes));
  }
  bool LogHas(const std::string& text) const { return LogText().find(text) != std::string::npos; }

  // Lets `draw` take n surface locks and fails the next, for each n in turn:
  // every such failure must end the program and log messages[n].
  template <class Draw>
  void ExpectEachLockFailureLogs(Draw draw, std::initializer_list<const char*> messages) {
    int n = 0;
    for (const char* message : messages) {
      EXPECT_EXIT(
          {
            platform::fault::inject("surface.lock", platform::fault::Mode::AfterN, n);
            draw();
          },
          testing::ExitedWithCode(255), "");
      EXPECT_TRUE(LogHas(message)) << n;
      ++n;
    }
  }
};
