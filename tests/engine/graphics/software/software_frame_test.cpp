// The software drawing frame on a started engine, through a small operation
// that fills a box with the frame's kernel: refusals, the scaled colour, the
// blend-read copy and when it is made, placement with the window offset, and
// the lock failure messages of the frame and of each shape operation.
#include "engine/graphics/software/software_frame.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../ddraw/ddraw_fixture.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/software_draw/software_shapes.h"
#include "engine/system/message_pump.h"

namespace {

using platform::fault::Mode;

DrawScreenState& State() { return GraphicsManager().drawScreen; }

// Fills [x1, x2) x [y1, y2) through the frame; with `twice` every row is
// visited a second time.
int FillBox(const char* name, int x1, int y1, int x2, int y2, int color, bool twice = false,
            SoftwareFrame* out = nullptr) {
  SoftwareFrame f;
  if (BeginSoftwareFrame(&f, name) == -1) return -1;
  ScaleFrameColor(&f, color);
  Rect box{x1, y1, x2, y2};
  ClipRect(&box, &State().drawArea);
  LockSoftwareFrame(&f, &box, FlatRuleSet::Circle);
  for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
    for (int y = box.top; y < box.bottom; ++y) FrameSpan(f, box.left, y, box.right - box.left);
  }
  if (out != nullptr) *out = f;
  EndSoftwareFrame(&f);
  return 0;
}

class FrameTest : public DirectDrawTest {
 protected:
  void StartAt(int bits) {
    Start(64, 48, bits, 1, 320, 240, bits);
    SetDrawTarget(kBackScreen);
  }
};

TEST_F(FrameTest, RefusesDirect3DTargetsAndAMissingObject) {
  StartAt(16);
  DirectDraw().direct3DTarget = 1;
  EXPECT_EQ(FillBox("G_DDraw_DrawCircle", 0, 0, 4, 4, 0xFFFF), -1);
  DirectDraw().direct3DTarget = 0;
  EXPECT_EQ(FillBox("G_DDraw_DrawCircle", 0, 0, 4, 4, 0xFFFF), 0);
  EngineShutdown();
  EXPECT_EQ(FillBox("G_DDraw_DrawCircle", 0, 0, 4, 4, 0xFFFF), -1);
}

TEST_F(FrameTest, TheColourIsScaledByTheModulationColour) {
  StartAt(16);
  platform::Surface* target = GetDrawTargetSurface();
  SetBlendMode(BlendNone, 0);
  FillBox("op", 0, 0, 1, 1, 0x1234);
  EXPECT_EQ(Pixel(target, 0, 0), 0x1234u);
  State().modulateColor = 0x00FF0000;
  FillBox("op", 0, 0, 1, 1, 0xFFFF);
  State().modulateColor = kModulateNone;
  EXPECT_EQ(Pixel(target, 0, 0), 0xF800u);
}

TEST_F(FrameTest, ThirtyTwoBitColoursLoseTheBitsOutsideTheChannels) {
  StartAt(32);
  SetBlendMode(BlendNone, 0);
  FillBox("op", 0, 0, 1, 1, static_cast<int>(0xAB123456u));
  EXPECT_EQ(Pixel(GetDrawTargetSurface(), 0, 0), 0x00123456u);
}

// A blend on a video-memory destination reads a copy made before the first
// pixel, so a pixel visited twice is blended once; in system memory it is
// blended again.  BlendNone makes no copy.
TEST_F(FrameTest, BlendsOnVideoMemoryReadTheCopy) {
  StartAt(16);
  platform::Surface* target = GetDrawTargetSurface();
  platform::Surface* work = GetWorkSurface();
  SoftwareFrame f;
  SetBlendMode(BlendAdd, 255);
  State().targetInVideoMemory = 0x4000;
  target->fill(nullptr, 0x1111);
  work->fill(nullptr, 0xABCD);
  FillBox("op", 2, 3, 6, 5, 0x1082, false, &f);
  EXPECT_TRUE(f.copied);
  uint32_t once = Pixel(target, 2, 3);
  EXPECT_NE(once, 0x1111u);
  EXPECT_EQ(Pixel(work, 2, 3), 0x1111u);  // the copy sits at the draw-area position
  EXPECT_EQ(Pixel(work, 1, 3), 0xABCDu);
  target->fill(nullptr, 0x1111);
  FillBox("op", 2, 3, 6, 5, 0x1082, true, &f);
  EXPECT_EQ(Pixel(target, 5, 4), once);

  State().targetInVideoMemory = 0;
  target->fill(nullptr, 0x1111);
  FillBox("op", 2, 3, 6, 5, 0x1082, true, &f);
  EXPECT_FALSE(f.copied);
  EXPECT_NE(Pixel(target, 5, 4), once);

  State().targetInVideoMemory = 0x4000;
  SetBlendMode(BlendNone, 0);
  FillBox("op", 2, 3, 6, 5, 0x1082, false, &f);
  EXPECT_FALSE(f.copied);
}

// The frame copies a figure's background exactly where the work-copy rule
// says: its blends read through a copy (a blend on a 16- or 32-bit screen in
// video memory) and it gives the box it reads and writes twice, and the box
// fits the work surface.
TEST_F(FrameTest, TheBackgroundIsCopiedExactlyWhereTheRuleSays) {
  struct Case {
    int bits;
    int blend;
    int targetInVideoMemory;
    bool twice;  // the figure gives its box
    int x2;      // the box's right edge (1: an empty box)
    bool copied;
  };
  const Case cases[] = {
      {16, BlendAlpha, 0x4000, true, 20, true},   {32, BlendAdd, 0x4000, true, 20, true},
      {16, BlendNone, 0x4000, true, 20, false},   {8, BlendAlpha, 0x4000, true, 20, false},
      {16, BlendAlpha, 0, true, 20, false},       {32, BlendSub, 0, true, 20, false},
      {16, BlendAlpha, 0x4000, false, 20, false}, {32, BlendAlpha, 0x4000, true, 1, false},
  };
  for (const Case& c : cases) {
    StartAt(c.bits);
    SetBlendMode(c.blend, 128);
    State().targetInVideoMemory = c.targetInVideoMemory;
    SoftwareFrame f;
    ASSERT_EQ(BeginSoftwareFrame(&f, "op"), 0);
    ScaleFrameColor(&f, 1);
    Rect box{1, 1, c.x2, 10};
    LockSoftwareFrame(&f, c.twice ? &box : nullptr, FlatRuleSet::Circle);
    EXPECT_EQ(f.copied, c.copied) << c.bits << " " << c.blend << " " << c.targetInVideoMemory << " " << c.twice;
    EXPECT_EQ(f.work != nullptr, c.copied);
    EndSoftwareFrame(&f);
    EngineShutdown();
  }
}

// Only a figure that writes some pixels twice has its blends read a copy:
// the other shapes lock the destination alone and copy nothing, however
// large their box.
TEST_F(FrameTest, OnlyFiguresWritingAPixelTwiceCopyTheirBackground) {
  StartAt(16);
  DirectDraw().surfaceCopyMethod = kCopyByBltFast;
  SetBlendMode(BlendAlpha, 128);
  State().targetInVideoMemory = 0x4000;
  struct Case {
    const char* shape;
    std::function<void()> draw;
    int locks, copies;
  };
  const Case cases[] = {
      {"blended line", [] { G_DDraw_DrawLine(0, 0, 60, 40, 0xFFFF); }, 1, 0},
      {"rectangle outline", [] { G_DDraw_DrawRectOutline(2, 2, 50, 40, 0xFFFF); }, 4, 0},
      {"box", [] { G_DDraw_DrawFillBox(0, 0, 60, 40, 0xFFFF); }, 1, 0},
      {"filled circle", [] { G_DDraw_DrawCircle(30, 20, 15, 0xFFFF, 1); }, 1, 0},
      {"filled ellipse", [] { G_DDraw_DrawOval(30, 20, 20, 10, 0xFFFF, 1); }, 1, 0},
      {"tall ellipse outline", [] { G_DDraw_DrawOval(30, 20, 10, 15, 0xFFFF, 0); }, 1, 0},
      {"filled triangle", [] { G_DDraw_DrawTriangleShape(0, 0, 60, 5, 10, 40, 0xFFFF, 1); }, 1, 0},
      {"circle outline", [] { G_DDraw_DrawCircle(30, 20, 15, 0xFFFF, 0); }, 2, 1},
      {"wide ellipse outline", [] { G_DDraw_DrawOval(30, 20, 20, 10, 0xFFFF, 0); }, 2, 1},
  };
  for (const Case& c : cases) {
    platform::fault::setTracing(true);
    platform::fault::clearTrace();
    c.draw();
    platform::fault::setTracing(false);
    const std::vector<std::string> calls = platform::fault::trace();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "surface.lock"), c.locks) << c.shape;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "display.blt"), c.copies) << c.shape;
  }
}

TEST_F(FrameTest, PixelsLandAtTheWindowOffsetAndStayOnTheSurface) {
  StartAt(16);
  SetDrawTarget(kFrontScreen);
  Rect client;
  GetClientScreenRect(&client);
  platform::Surface* primary = GetPrimarySurface();
  primary->fill(nullptr, 0);
  SetBlendMode(BlendNone, 0);
  FillBox("op", 1, 2, 3, 3, 0xFFFF);
  EXPECT_EQ(Pixel(primary, client.left + 1, client.top + 2), 0xFFFFu);
  EXPECT_EQ(Pixel(primary, client.left + 3, client.top + 2), 0u);
  // Spans past the clip box are cut.
  SoftwareFrame f;
  ASSERT_EQ(BeginSoftwareFrame(&f, "op"), 0);
  ScaleFrameColor(&f, 0x0001);
  LockSoftwareFrame(&f, nullptr, FlatRuleSet::Circle);
  FrameSpan(f, -1000, 0, 2000);
  FrameSpan(f, 0, 10000, 5);
  EndSoftwareFrame(&f);
  EXPECT_EQ(Pixel(primary, client.left + 63, client.top), 0x0001u);
  EXPECT_EQ(Pixel(primary, client.left + 64, client.top), 0u);
}

TEST_F(FrameTest, LockFailuresEndTheProgramNamingTheOperation) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EnableLog();
  StartAt(16);
  DirectDraw().surfaceCopyMethod = kCopyByBltFast;
  SetBlendMode(BlendAlpha, 128);
  State().targetInVideoMemory = 0x4000;
  // The frame itself under a given name, and each operation through it.
  auto frame = [](const char* op, bool blank) {
    return [=] {
      SoftwareFrame f;
      BeginSoftwareFrame(&f, op, blank);
      ScaleFrameColor(&f, 0xFFFF);
      Rect box{0, 0, 4, 4};
      LockSoftwareFrame(&f, &box, FlatRuleSet::Circle);
    };
  };
  LineRecord line{0, 0, 9, 3, 0xFFFF, 255};
  struct Case {
    std::function<void()> run;
    int okLocks;
    const char* message;
  };
  const Case cases[] = {
      {frame("G_DDraw_DrawCircle", false), 0, "転送先サーフェスのロックに失敗しました in G_DDraw_DrawCircle \n"},
      {frame("G_DDraw_DrawCircle", false), 1, "転送元サーフェスのロックに失敗しました in G_DDraw_DrawCircle\n"},
      {frame("G_DDraw_DrawFillBox", true), 1, "転送元サーフェスのロックに失敗しました in G_DDraw_DrawFillBox \n"},
      {[] { G_DDraw_DestPixel(1, 1, 0xFFFF); }, 0, "転送先サーフェスのロックに失敗しました in G_DDraw_DestPixel \n"},
      {[] { G_DDraw_DrawFillBox(0, 0, 4, 4, 0xFFFF); }, 0,
       "転送先サーフェスのロックに失敗しました in G_DDraw_DrawFillBox \n"},
      {[] { G_DDraw_DrawLine(0, 0, 9, 3, 0xFFFF); }, 0,
       "転送先サーフェスのロックに失敗しました in G_DDraw_DrawLine \n"},
      {[&] { G_DDraw_DrawLineList(&line, 1); }, 0, "転送先サーフェスのロックに失敗しました in G_DDraw_DrawLine \n"},
      {[] { G_DDraw_DrawCircle(5, 5, 3, 0xFFFF, 0); }, 1,
       "転送元サーフェスのロックに失敗しました in G_DDraw_DrawCircle\n"},
      {[] { G_DDraw_DrawOval(5, 5, 3, 4, 0xFFFF, 1); }, 0,
       "転送先サーフェスのロックに失敗しました in G_DDraw_DrawOval \n"},
      {[] { G_DDraw_DrawOval(5, 5, 4, 3, 0xFFFF, 0); }, 1,
       "転送元サーフェスのロックに失敗しました in G_DDraw_DrawOval\n"},
      {[] { G_DDraw_DrawTriangleShape(0, 0, 9, 0, 0, 9, 0xFFFF, 1); }, 0,
       "転送先サーフェスのロックに失敗しました in G_DDraw_DrawTriangleShape \n"},
  };
  for (const Case& c : cases) {
    auto lock = [&c] {
      platform::fault::inject("surface.lock", Mode::AfterN, c.okLocks);
      c.run();
    };
    EXPECT_EXIT(lock(), testing::ExitedWithCode(255), "");
    EXPECT_TRUE(LogHas(c.message)) << c.message;
  }
}

}  // namespace
