// Screen modes: the multiplication table, window mode on every desktop depth,
// the full-screen fall-backs of the first and of later mode changes with
// their results, the flip-chain size, the back buffer's fall-back to system
// memory and the choice of the copy method.
#include <climits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ddraw_fixture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/system/message_pump.h"
#include "platform/display_device.h"

namespace {

using ScreenModeTest = DirectDrawTest;

TEST(MultiplyTable, HoldsTheProductsShiftedByEight) {
  static int32_t table[256][256];
  FillMultiplyTable(table);
  for (int i = 0; i < 256; ++i) {
    for (int j = 0; j < 256; ++j) ASSERT_EQ(table[i][j], (i * j) >> 8) << i << "," << j;
  }
  EXPECT_EQ(table[255][255], 254);
  EXPECT_EQ(table[128][2], 1);
}

TEST(ScreenModeChoices, FlipChainSizeAndCopyMethod) {
  EXPECT_EQ(ChooseBackBufferCount(8388608, 640, 480, 16), 2);
  EXPECT_EQ(ChooseBackBufferCount(8388607, 640, 480, 16), 1);
  EXPECT_EQ(ChooseBackBufferCount(16777216, 1600, 1200, 32), 1);
  EXPECT_EQ(ChooseBackBufferCount(61440000, 1600, 1200, 32), 2);
  EXPECT_EQ(ChooseSurfaceCopyMethod(4, 5), 0);
  EXPECT_EQ(ChooseSurfaceCopyMethod(5, 5), 1);  // a tie goes to BitBlt
  EXPECT_EQ(ChooseSurfaceCopyMethod(6, 5), 1);
}

TEST_F(ScreenModeTest, ModeBeforeStartUpIsOnlyStored) {
  EXPECT_EQ(SetScreenMode(600, 450, 16, -1), 0);
  int w = 0;
  int h = 0;
  GetScreenSize(&w, &h);
  EXPECT_EQ(w, 600);
  EXPECT_EQ(h, 450);
  EXPECT_EQ(GetDirectDrawObject(), nullptr);
}

// 0 is the unset side: stored before start-up, where the first
// application reads it as 640 x 480, and read so at once after it; -1 keeps
// the side in force; any other side below 1 or above 65535 is refused, the
// mode kept.
TEST_F(ScreenModeTest, ASideOf0IsUnsetBeforeAndAfterStartUp) {
  struct Case {
    int width, height;
    int result;
    int endWidth, endHeight;  // the screen once started
  } cases[] = {
      {0, 0, 0, 640, 480},   {0, 300, 0, 640, 300},    {500, 0, 0, 500, 480},
      {-1, -1, 0, 400, 300}, {-1, 0, 0, 400, 480},     {-5, 300, -1, 400, 300},
      {0, -2, -1, 400, 300}, {65536, 0, -1, 400, 300}, {0, INT_MIN, -1, 400, 300},
  };
  for (bool started : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << (started ? "started: " : "before start-up: ") << c.width << " x "
                                        << c.height);
      host().setDesktop(platform::DesktopInfo{1024, 768, 16, 60});
      SetScreenMode(400, 300, 16, 0);
      ChangeWindowMode(1);
      SetUse3DGraphs(0);
      if (started) {
        ASSERT_EQ(EngineStartup(), 0);
      }
      EXPECT_EQ(SetScreenMode(c.width, c.height, 16, -1), c.result);
      if (!started) {
        ASSERT_EQ(EngineStartup(), 0);
      }
      int w = 0, h = 0;
      GetScreenSize(&w, &h);
      EXPECT_EQ(w, c.endWidth);
      EXPECT_EQ(h, c.endHeight);
      EXPECT_EQ(GetBackSurface()->width(), c.endWidth);
      EXPECT_EQ(GetBackSurface()->height(), c.endHeight);
      EngineShutdown();
    }
  }
}

TEST_F(ScreenModeTest, WindowModeTakesTheDesktopsDepthAndLayout) {
  struct Case {
    int bits;
    bool rgb555;
    uint32_t redMask;
  } cases[] = {{16, false, 0xF800}, {16, true, 0x7C00}, {32, false, 0xFF0000}, {8, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    EnableLog();
    Start(200, 100, 16, 1, 320, 240, c.bits, c.rgb555);
    EXPECT_EQ(GetScreenBitDepth(), c.bits);
    EXPECT_EQ(GetScreenPixelFormat()->redMask, c.redMask);
    ASSERT_NE(GetPrimarySurface(), nullptr);
    EXPECT_EQ(GetPrimarySurface()->width(), 320);  // the primary is the desktop
    EXPECT_EQ(GetBackSurface()->width(), 200);
    EXPECT_EQ(GetBackSurface()->format().bitsPerPixel, c.bits);
    EXPECT_EQ(GetWorkSurface()->height(), 100);
    EXPECT_TRUE(LogHas("PrimaryBuffer : VIDEOMEMORY"));
    EXPECT_TRUE(LogHas("サーフェス間転送には"));
    EXPECT_EQ(GetPresentCount(), 1u);  // the start-up's first copy to the front
    EngineShutdown();
    EXPECT_EQ(GetDirectDrawObject(), nullptr);
  }
}

TEST_F(ScreenModeTest, BackBufferFallsBackToSystemMemory) {
  EnableLog();
  platform::DesktopInfo d{320, 240, 16, 60};
  d.videoMemoryBytes = 320 * 240 * 2 + 1000;  // the primary fits, the back buffer does not
  host().setDesktop(d);
  SetScreenMode(320, 240, 16, 0);
  ChangeWindowMode(1);
  ASSERT_EQ(EngineStartup(), 0);
  EXPECT_TRUE(GetPrimarySurface()->inVideoMemory());
  EXPECT_FALSE(GetBackSurface()->inVideoMemory());
  EXPECT_TRUE(LogHas("BaskBuffer : SYSTEMMEMORY"));
}

TEST_F(ScreenModeTest, FullScreenFlipChainFollowsVideoMemory) {
  struct Case {
    size_t memory;
    int backBuffers;
  } cases[] = {{8388608, 2}, {8388607, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memory);
    platform::DesktopInfo d{1024, 768, 32, 60};
    d.videoMemoryBytes = c.memory;
    host().setDesktop(d);
    SetScreenMode(640, 480, 16, 0);
    ChangeWindowMode(0);
    ASSERT_EQ(EngineStartup(), 0);
    EXPECT_EQ(GetDisplayDevice()->backBufferCount(), c.backBuffers);
    EXPECT_TRUE(host().fullScreen());
    EXPECT_EQ(GetScreenBitDepth(), 16);
    EngineShutdown();
    EXPECT_FALSE(host().fullScreen());
  }
}

TEST_F(ScreenModeTest, FirstFullScreenApplicationFallsBackTo640x480x16) {
  struct Case {
    const char* what;
    int width;
    int height;
    int bits;
  } cases[] = {{"a mode the display lacks", 800, 600, 16}, {"a 24-bit request", 640, 480, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host().setDisplayModes({{640, 480, 16, 60}, {640, 480, 24, 60}});
    Start(c.width, c.height, c.bits, 0, 1024, 768, 32);
    int w = 0;
    int h = 0;
    GetScreenSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(GetScreenBitDepth(), 16);
    EXPECT_EQ(host().fullScreenWidth(), 640);
    EngineShutdown();
  }
}

// A later change in full screen sets a mode the display offers, at the
// refresh asked for or else at the display's own; one it does not offer,
// or of 24 bits, is refused before anything is torn down: the answer is -1
// and the mode, the display, the surfaces and the graphs stay.
TEST_F(ScreenModeTest, LaterFullScreenChangesAndTheirResults) {
  struct Case {
    const char* what;
    int width;
    int height;
    int bits;
    int refresh;
    bool dropStartMode;  // the start mode is no longer offered
    bool refused;
    int result;
    int endWidth;
    int endBits;
  } cases[] = {
      {"offered", 400, 300, 32, -1, false, false, 0, 400, 32},
      // Set at refresh 0, which is not the 75 asked for.
      {"offered at another refresh", 400, 300, 32, 75, false, false, -1, 400, 32},
      {"not offered", 1024, 768, 16, -1, false, true, -1, 400, 16},
      {"offered in another depth", 640, 480, 32, -1, false, true, -1, 400, 16},
      {"24 bits", 400, 300, 24, -1, false, true, -1, 400, 16},
      {"not offered, nor the mode in force any more", 1024, 768, 16, -1, true, true, -1, 400, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnableLog();
    host().setDisplayModes({{640, 480, 16, 60}, {400, 300, 16, 60}, {400, 300, 32, 60}, {400, 300, 24, 60}});
    Start(400, 300, 16, 0, 1024, 768, 32);
    if (c.dropStartMode) host().setDisplayModes({{640, 480, 16, 60}});
    const int graph = CreateGraphHandle(8, 8, 0, 0);
    ASSERT_NE(GetGraphRecord(graph), nullptr);
    const platform::DisplayDevice* display = GetDisplayDevice();
    const platform::Surface* back = GetBackSurface();
    const size_t logBefore = LogText().size();
    EXPECT_EQ(SetScreenMode(c.width, c.height, c.bits, c.refresh), c.result);
    int w = 0;
    GetScreenSize(&w, nullptr);
    EXPECT_EQ(w, c.endWidth);
    EXPECT_EQ(GetScreenBitDepth(), c.endBits);
    EXPECT_EQ(host().fullScreenWidth(), c.endWidth);
    EXPECT_TRUE(host().fullScreen());
    if (!c.refused) {
      EXPECT_EQ(GetGraphRecord(graph), nullptr);
      EXPECT_EQ(GetPresentCount(), 0u);
    } else {
      EXPECT_NE(GetGraphRecord(graph), nullptr);
      EXPECT_EQ(GetDisplayDevice(), display);
      EXPECT_EQ(GetBackSurface(), back);
      const std::string added = LogText().substr(logBefore);
      EXPECT_NE(added.find("はフルスクリーンにできません"), std::string::npos) << added;
      EXPECT_EQ(added.find("画面モード変更処理を開始します"), std::string::npos) << added;
    }
    EngineShutdown();
  }
}

// The real host shows a full screen scaled to the desktop, larger than it
// too, up to what it can show.
TEST_F(ScreenModeTest, AFullScreenLargerThanTheDesktopIsShownUpToWhatTheHostCanShow) {
  struct Case {
    int width;
    int height;
    int result;
    int endWidth;
  } cases[] = {{1600, 1200, 0, 1600}, {5000, 3000, -1, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Start(400, 300, 32, 0, 320, 240, 32);
    const int graph = CreateGraphHandle(8, 8, 0, 0);
    EXPECT_EQ(SetScreenMode(c.width, c.height, 32, -1), c.result);
    int w = 0;
    GetScreenSize(&w, nullptr);
    EXPECT_EQ(w, c.endWidth);
    EXPECT_EQ(host().fullScreenWidth(), c.endWidth);
    EXPECT_EQ(GetGraphRecord(graph) != nullptr, c.result != 0);
    EngineShutdown();
  }
}

TEST_F(ScreenModeTest, TheModeInForceChangesNothing) {
  Start(320, 240, 16, 1);
  EnableLog();
  size_t before = LogText().size();
  EXPECT_EQ(SetScreenMode(320, 240, 16, -1), 0);
  EXPECT_EQ(LogText().size(), before);
}

TEST_F(ScreenModeTest, WindowModeSwitchRebuildsTheDisplay) {
  Start(320, 240, 16, 1, 640, 480, 16);
  platform::Surface* windowPrimary = GetPrimarySurface();
  ASSERT_EQ(windowPrimary->width(), 640);
  EXPECT_EQ(ChangeWindowMode(0), 0);
  EXPECT_TRUE(host().fullScreen());
  EXPECT_EQ(GetPrimarySurface()->width(), 320);
  EXPECT_EQ(IsDisplayModeChanged(), 1);
  EXPECT_EQ(ChangeWindowMode(1), 0);
  EXPECT_FALSE(host().fullScreen());
  EXPECT_EQ(GetPrimarySurface()->width(), 640);
  EXPECT_EQ(IsDisplayModeChanged(), 0);
}

// Once started, a window the desktop cannot hold is refused before anything
// is torn down: the answer is -1, the mode, the window, the surfaces and the
// graphs stay as they were.  Before start-up such a window ends the program.
TEST_F(ScreenModeTest, AWindowLargerThanTheDesktopIsRefusedOnceStarted) {
  struct Case {
    const char* what;
    int startWindowMode;  // 0: full screen at 1280 x 1024, then back to a window
    int width;
    int height;
    int result;
  } cases[] = {
      {"2000 x 2000", 1, 2000, 2000, -1},
      {"one column too wide", 1, 1025, 768, -1},
      {"one row too high", 1, 1024, 769, -1},
      {"the desktop's own size", 1, 1024, 768, 0},
      {"back to a window from a larger full screen", 0, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnableLog();
    host().setDisplayModes({{1280, 1024, 16, 60}});
    if (c.startWindowMode) {
      Start(400, 300, 16, 1, 1024, 768, 16);
    } else {
      Start(1280, 1024, 16, 0, 1024, 768, 16);
    }
    const int graph = CreateGraphHandle(8, 8, 0, 0);
    ASSERT_NE(GetGraphRecord(graph), nullptr);
    platform::Surface* back = GetBackSurface();
    const Rect client = host().clientRect();
    int before = 0;
    GetScreenSize(&before, nullptr);
    const int result = c.startWindowMode ? SetScreenMode(c.width, c.height, 16, -1) : ChangeWindowMode(1);
    EXPECT_EQ(result, c.result);
    int w = 0;
    int h = 0;
    GetScreenSize(&w, &h);
    if (c.result == 0) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    } else {
      EXPECT_EQ(w, before);
      EXPECT_NE(GetGraphRecord(graph), nullptr);
      EXPECT_EQ(GetBackSurface(), back);
      EXPECT_EQ(host().clientRect(), client);
      EXPECT_EQ(host().fullScreen(), c.startWindowMode == 0);
      EXPECT_EQ(IsWindowedMode(), c.startWindowMode);
      EXPECT_TRUE(LogHas("はデスクトップ 1024 x 768 に収まりません"));
    }
    EngineShutdown();
  }
  EnableLog();
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(Start(2000, 2000, 16, 1, 1024, 768, 16), testing::ExitedWithCode(255), "");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_TRUE(LogHas("デスクトップ画面のサイズが足りません、ソフトを終了します"));
}

TEST_F(ScreenModeTest, AFullScreenSwitchThatFallsBackAnswersMinusTwo) {
  host().setDisplayModes({{640, 480, 16, 60}});
  Start(800, 600, 16, 1, 1024, 768, 32);
  EXPECT_EQ(ChangeWindowMode(0), -2);
  EXPECT_TRUE(host().fullScreen());
  int w = 0;
  int h = 0;
  GetScreenSize(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(GetScreenBitDepth(), 16);
}

// A mode that cannot be set ends the program; its message ends a log line,
// and no line holds only a time stamp.
TEST_F(ScreenModeTest, AModeThatCannotBeSetEndsTheProgramWithoutALineOfOnlyAStamp) {
  struct Case {
    const char* what;
    int startWindowMode;
    int desktopBits;
    void (*fail)(platform::HeadlessHost&);
    const char* message;
  } cases[] = {
      {"the first application", 0, 32, nullptr, "予期せぬ画面モード変更不能現象が起きました"},
      {"a later full-screen change", 0, 32,
       [](platform::HeadlessHost& h) {
         // Offered, and then refused at every try down to 640 x 480 x 16.
         h.setDisplayModes({{400, 300, 16, 60}, {1024, 768, 16, 60}});
         platform::fault::inject("display.setMode", platform::fault::Mode::Always);
         SetScreenMode(1024, 768, 16, -1);
       },
       "予期せぬ画面モード変更不能現象が起きました2"},
      {"a window on a 24-bit desktop", 0, 24, [](platform::HeadlessHost&) { ChangeWindowMode(1); },
       "予期せぬ画面モード変更不能現象が起きました2"},
  };
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnableLog();
    // The first application finds no mode at all; the later changes start
    // from 400 x 300 and then fail.
    host().setDisplayModes(c.fail == nullptr ? std::vector<platform::DisplayModeInfo>{}
                                             : std::vector<platform::DisplayModeInfo>{{400, 300, 16, 60}});
    EXPECT_EXIT(
        {
          Start(400, 300, 16, c.startWindowMode, 1024, 768, c.desktopBits);
          if (c.fail != nullptr) c.fail(host());
        },
        testing::ExitedWithCode(255), "");
    const std::string log = LogText();
    const std::regex stampOnly("[0-9]+:\t*");
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) EXPECT_FALSE(std::regex_match(line, stampOnly)) << log;
    // The message ends its line (it may continue a line left open).
    bool found = false;
    for (const std::string& text : testsupport::LogLinesWithoutStamps(log)) found = found || text.ends_with(c.message);
    EXPECT_TRUE(found) << log;
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
}

}  // namespace
