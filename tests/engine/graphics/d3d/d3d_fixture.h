// The engine started on the headless host with the Direct3D renderer, a
// device profile the test may choose, and helpers that make graphs from
// pictures built in memory, read pixels and follow the device's calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/system/engine_startup.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "platform/device3d.h"
#include "platform/testing/fault_testing.h"
#include "platform/surface.h"
#include "platform/testing/device3d_testing.h"
#include "support/engine_fixture.h"

class Direct3DTest : public testsupport::EngineTest {
 protected:
  void TearDown() override {
    EngineShutdown();
    platform::resetDevice3DProfile();
    platform::fault::clearAll();
    EngineTest::TearDown();
  }

  // Starts the engine in a window (or full screen) of this size and depth on
  // a desktop of the same depth, drawing on the back screen as the game does.
  void Start(int width, int height, int bits, int windowMode = 1, int desktopWidth = 1024, int desktopHeight = 768) {
    host().setDesktop(platform::DesktopInfo{desktopWidth, desktopHeight, bits, 60});
    SetScreenMode(width, height, bits, 0);
    ChangeWindowMode(windowMode);
    ASSERT_EQ(EngineStartup(), 0);
    ASSERT_EQ(GraphicsManager().direct3DUsable, 1);
    SetDrawTarget(kBackScreen);
  }

  // The desktop changes to 1280 x 1024 at 16 bits under the running
  // program, which loses the display and brings it back.
  void ChangeDesktopMode() {
    host().setDesktop(platform::DesktopInfo{1280, 1024, 16, 60});
    platform::HostEvent e;
    e.type = platform::HostEvent::Type::DisplayChanged;
    e.width = 1280;
    e.height = 1024;
    e.bits = 16;
    host().queueEvent(e);
    PumpWindowMessages();
  }

  static D3DDeviceRecord& Current() { return D3DDeviceTable()[Direct3D().currentDevice & 0xFFFF]; }
  static platform::Device3D& Device() { return *GetCurrentD3DDevice(); }
  // Switches the device's call log on, emptied.
  static void Follow() { platform::setDevice3DCallLog(Device(), true); }
  static std::vector<std::string> Calls() { return platform::device3DCallLog(Device()); }
  static int Draws() {
    int n = 0;
    for (const std::string& c : Calls()) n += c.rfind("draw ", 0) == 0 ? 1 : 0;
    return n;
  }

  // A 32-bit picture whose pixel (x, y) is colour(x, y) as 0xAARRGGBB.
  static GraphImage Picture(int width, int height, const std::function<uint32_t(int, int)>& colour,
                            bool alpha = false) {
    GraphImage image{};
    BuildPixelFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, alpha ? 0xFF000000u : 0);
    image.width = width;
    image.height = height;
    image.pitch = width * 4;
    image.pixels = std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    auto* p = static_cast<uint32_t*>(image.pixels);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) p[y * width + x] = colour(x, y);
    return image;
  }
  // A Direct3D graph holding the picture.
  static int GraphOf(GraphImage& image, bool alpha = false) {
    int graph = CreateGraphHandle(image.width, image.height, 1, alpha ? 1 : 0);
    EXPECT_EQ(TransferImageToGraph(nullptr, nullptr, nullptr, "", 0, &image, nullptr, 0, 0, graph, 0), 0);
    return graph;
  }

  static const TexData* Tile(int graph, int index) { return GetTexData(GetGraphRecord(graph)->subHandles[index]); }
  static SurfaceRecord* TileSurface(int graph, int index) { return GetSurfaceRecord(Tile(graph, index)->surface); }

  static uint32_t Pixel(platform::Surface* s, int x, int y) {
    uint32_t v = 0;
    int bytes = s->format().bytesPerPixel();
    std::memcpy(&v, s->rowPointer(y) + static_cast<size_t>(x) * bytes, static_cast<size_t>(bytes));
    return v;
  }
  bool LogHas(const std::string& text) const { return LogText().find(text) != std::string::npos; }
};
