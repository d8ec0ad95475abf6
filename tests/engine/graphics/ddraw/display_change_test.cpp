// A desktop display change in window mode runs the window procedure's chain:
// the display object is released and acquired again, the screen format
// follows the new desktop, graph surfaces are made again in it and their
// pictures reloaded; a desktop depth the renderer cannot draw on closes the
// program.
#include <string>

#include "ddraw_fixture.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/surface_table.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "engine/graphics/draw_state.h"
#include "platform/display_device.h"
#include "platform/testing/headless_host.h"

namespace {

class DisplayChangeTest : public DirectDrawTest {
 protected:
  // A 2 x 1 24-bit BMP: a red pixel and a blue one.
  static std::string TwoPixelBmp() {
    std::string b = "BM";
    auto u32 = [&b](uint32_t v) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&b](uint16_t v) {
      b.push_back(static_cast<char>(v));
      b.push_back(static_cast<char>(v >> 8));
    };
    u32(62);
    u32(0);
    u32(54);
    u32(40);
    u32(2);
    u32(1);
    u16(1);
    u16(24);
    u32(0);
    u32(8);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    b += std::string("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8);
    return b;
  }
  void ChangeDesktop(int bits, int messageBits) {
    host().setDesktop(platform::DesktopInfo{320, 240, bits, 60});
    platform::HostEvent e;
    e.type = platform::HostEvent::Type::DisplayChanged;
    e.width = 320;
    e.height = 240;
    e.bits = messageBits;
    host().queueEvent(e);
    PumpWindowMessages();
  }
};

TEST_F(DisplayChangeTest, GraphsComeBackInTheNewFormat) {
  testsupport::WriteFileBytes(dir().file("two.bmp"), TwoPixelBmp());
  Start(64, 48, 16, 1);
  int graph = LoadGraphDefault("two.bmp");
  ASSERT_GT(graph, 0);
  int piece = GetGraphRecord(graph)->subHandles[0];
  ASSERT_EQ(Pixel(GetSurfaceRecord(GetBmpData(piece)->surface)->surface, 0, 0), 0xF800u);

  ChangeDesktop(32, 32);
  EXPECT_EQ(GetScreenBitDepth(), 32);
  EXPECT_EQ(GetScreenPixelFormat()->redMask, 0xFF0000u);
  EXPECT_EQ(GetPrimarySurface()->format().bitsPerPixel, 32);
  EXPECT_EQ(GetBackSurface()->format().bitsPerPixel, 32);
  platform::Surface* s = GetSurfaceRecord(GetBmpData(piece)->surface)->surface;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->format().bitsPerPixel, 32);
  EXPECT_EQ(Pixel(s, 0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel(s, 1, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(MainWindow().closePosted, 0);
  EXPECT_EQ(PresentScreen(), 0);
}

TEST_F(DisplayChangeTest, ADepthTheRendererCannotDrawOnClosesTheProgram) {
  Start(64, 48, 16, 1);
  ChangeDesktop(24, 32);  // the message says 32 bits, the desktop has 24
  EXPECT_EQ(MainWindow().closePosted, 1);
  EXPECT_EQ(GetScreenBitDepth(), 24);  // surfaces and format stay in step
  EXPECT_EQ(GetBackSurface()->format().bitsPerPixel, 24);
}

// Leaving and regaining the full screen runs the activation chain: the
// display object is made again and the screen is back in the same mode.
TEST_F(DisplayChangeTest, RegainingTheFullScreenRebuildsTheDisplay) {
  EnableLog();
  Start(320, 240, 16, 0, 640, 480, 32);
  size_t logBefore = LogText().size();
  host().queueFocus(false);
  host().queueFocus(true);  // the pump holds the program while it is inactive
  PumpWindowMessages();
  EXPECT_EQ(MainWindow().surfacesLost, 0);
  EXPECT_EQ(MainWindow().active, 1);
  std::string chain = LogText().substr(logBefore);
  EXPECT_NE(chain.find("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放しました"), std::string::npos);
  EXPECT_NE(chain.find("DirectDraw オブジェクトの取得を行います"), std::string::npos);
  EXPECT_TRUE(host().fullScreen());
  EXPECT_EQ(GetPrimarySurface()->width(), 320);
  EXPECT_EQ(GetScreenBitDepth(), 16);
  SetDrawTarget(kBackScreen);
  EXPECT_EQ(PresentScreen(), 0);
}

// Every regain of the full screen, not only the first, makes the display
// objects again and brings the graphs back from their pictures (whatever
// the lost surfaces held is gone).
TEST_F(DisplayChangeTest, EachRegainOfTheFullScreenRestoresTheGraphs) {
  testsupport::WriteFileBytes(dir().file("two.bmp"), TwoPixelBmp());
  Start(320, 240, 16, 0, 640, 480, 32);
  int graph = LoadGraphDefault("two.bmp");
  ASSERT_GT(graph, 0);
  int piece = GetGraphRecord(graph)->subHandles[0];
  for (int regain = 1; regain <= 3; ++regain) {
    SCOPED_TRACE(regain);
    SetPixel(GetSurfaceRecord(GetBmpData(piece)->surface)->surface, 0, 0, 0);
    host().queueFocus(false);
    host().queueFocus(true);
    PumpWindowMessages();
    EXPECT_EQ(MainWindow().active, 1);
    EXPECT_EQ(MainWindow().surfacesLost, 0);
    platform::Surface* s = GetSurfaceRecord(GetBmpData(piece)->surface)->surface;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Pixel(s, 0, 0), 0xF800u);
    EXPECT_EQ(Pixel(s, 1, 0), 0x001Fu);
  }
  SetDrawTarget(kBackScreen);
  EXPECT_EQ(PresentScreen(), 0);
}

// A desktop that reports the focus going when the full screen is left and
// coming back when it is taken again: the chain's own release and retaking
// of the full screen, dispatched by its present, start no second chain, and
// the program goes on active in the same mode.
TEST_F(DisplayChangeTest, FocusReportsOfTheChainsOwnSwitchesRunNoSecondChain) {
  EnableLog();
  Start(320, 240, 16, 0, 640, 480, 32);
  int switches = 0;
  // Bounded, so that a chain that starts chains stops after a few.
  host().onFullScreenSwitch([&](bool on) {
    if (++switches <= 12) host().queueFocus(on);
  });
  size_t logBefore = LogText().size();
  host().queueFocus(false);
  host().queueFocus(true);
  PumpWindowMessages();
  PumpWindowMessages();
  const std::string log = LogText().substr(logBefore);
  const std::string released = "ＤｉｒｅｃｔＤｒａｗオブジェクトを解放しました";
  size_t chains = 0;
  for (size_t at = log.find(released); at != std::string::npos; at = log.find(released, at + 1)) ++chains;
  EXPECT_EQ(chains, 1u);
  EXPECT_EQ(switches, 2);
  EXPECT_EQ(MainWindow().surfacesLost, 0);
  EXPECT_EQ(MainWindow().active, 1);
  EXPECT_TRUE(host().fullScreen());
  EXPECT_EQ(GetPrimarySurface()->width(), 320);
  SetDrawTarget(kBackScreen);
  EXPECT_EQ(PresentScreen(), 0);
}

}  // namespace
