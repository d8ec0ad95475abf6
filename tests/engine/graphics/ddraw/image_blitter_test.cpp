// The software image blitter on a started engine: the kernel each draw takes
// (small graphs with alpha bytes 0, 1, 128 and 255 and a keyed texel), the
// plain copies, clipping and placement, the copies into the work surfaces,
// the refusals and the lock failures.
#include "engine/graphics/software_draw/image_blitter.h"

#include <vector>

#include "ddraw_fixture.h"
#include "graph_pixels.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen_color.h"
#include "platform/pixel/pixel_rules.h"
#include "engine/graphics/surface_table.h"
#include "engine/system/message_pump.h"

namespace {

using platform::fault::Mode;
using testsupport::Fill;
using testsupport::Graph;
using testsupport::PieceOf;
using testsupport::PixelOf;
using testsupport::PutPixel;
using testsupport::RecordOf;

// Every pixel of a surface gets a value from its position.
void Paint(platform::Surface* s, uint32_t seed) {
  for (int y = 0; y < s->height(); ++y) {
    for (int x = 0; x < s->width(); ++x) {
      PutPixel(s, x, y, (seed * static_cast<uint32_t>(x + 1) * 2654435761u) ^ static_cast<uint32_t>(y * 40503));
    }
  }
}

int Draw(int x, int y, int graph, int transparent = 0) { return G_DDraw_DrawGraph(x, y, PieceOf(graph), transparent); }

DrawScreenState& State() { return GraphicsManager().drawScreen; }

class BlitterTest : public DirectDrawTest {
 protected:
  void StartAt(int bits) {
    Start(64, 48, bits, 1, 320, 240, bits);
    SetDrawTarget(kBackScreen);
  }
};

// The value a texel s with alpha a gives background d, per the kernel table,
// through the single-pixel rules; a = -1 for a key-coloured texel.
template <class L>
uint32_t Expected(const L& lay, int mode, int p, uint32_t s, uint32_t d, int a) {
  const int32_t* t = &DirectDraw().multiplyTable[0][0];
  MulRow rowP = t + p * 256, rowQ = t + ((L::kBytes == 4 ? 256 : 255) - p) * 256;
  using namespace pixelrule;
  if (mode == BlendMul) return Mul(lay, s, d);
  if (a <= 0) return d;
  uint32_t strength = (static_cast<uint32_t>(a) * static_cast<uint32_t>(p)) >> 8;
  uint32_t term = a == 255 ? TableChannels(lay, s, rowP, rowP, rowP) : Scale(lay, s, strength);
  switch (mode) {
    case BlendNone:
      return a == 255 ? s : Lerp(lay, d, s, static_cast<uint32_t>(a));
    case BlendAlpha:
      if (p == 255) return a == 255 ? s : Lerp(lay, d, s, static_cast<uint32_t>(a));  // as BlendNone
      return a == 255 ? TableMix(lay, s, rowP, d, rowQ) : Lerp(lay, d, s, strength);
    case BlendAdd:
      return SatAdd(lay, d, term);
    default:
      return SatSub(lay, d, term);
  }
}

template <class L>
void CheckPlaneModes(int bits) {
  const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : 0xFFFFu;
  const uint32_t key = static_cast<uint32_t>(MakeScreenColor(0x10, 0x20, 0x30));
  const std::vector<uint32_t> texels = {0x00C0F0A0 & mask, 0x007F3F1F & mask, 0x00FFFFFF & mask, 0x00336699 & mask,
                                        key};
  const std::vector<uint8_t> alpha = {0, 1, 128, 255, 255};
  const int effective[] = {0, 1, 128, 255, -1};
  platform::Surface* target = GetDrawTargetSurface();
  for (int mode : {BlendNone, BlendAlpha, BlendAdd, BlendSub, BlendMul}) {
    for (int p : {128, 255}) {
      int g = Graph(5, 1, texels, alpha);
      RecordOf(g)->colorKey = 0x00102030;
      Paint(target, static_cast<uint32_t>(mode * 7 + p));
      std::vector<uint32_t> before;
      for (int i = 0; i < 5; ++i) before.push_back(PixelOf(target, 3 + i, 2));
      SetBlendMode(mode, p);
      ASSERT_EQ(Draw(3, 2, g, 1), 0);
      for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(PixelOf(target, 3 + static_cast<int>(i), 2),
                  Expected(L{}, mode, p, texels[i], before[i], effective[i]) & mask)
            << "bits " << bits << " mode " << mode << " p " << p << " texel " << i;
      }
      DeleteGraphHandle(g, 0);
    }
  }
}

TEST_F(BlitterTest, AlphaPlaneKernelsOn32BitScreens) {
  StartAt(32);
  CheckPlaneModes<Rgb888Layout>(32);
}

TEST_F(BlitterTest, AlphaPlaneKernelsOn16BitScreens) {
  StartAt(16);
  CheckPlaneModes<Rgb565Layout>(16);
}

TEST_F(BlitterTest, KernelsWithoutAPlane) {
  StartAt(32);
  platform::Surface* target = GetDrawTargetSurface();
  int g = Graph(2, 1, {0x00FFFFFF, 0x00102030});
  RecordOf(g)->colorKey = 0x00102030;
  Fill(target, 0);
  SetBlendMode(BlendAlpha, 128);
  ASSERT_EQ(Draw(0, 0, g, 1), 0);
  EXPECT_EQ(PixelOf(target, 0, 0), 0x007F7F7Fu);
  EXPECT_EQ(PixelOf(target, 1, 0), 0u);  // the keyed texel is skipped
  // The byte-lane loop when the processor flag says so.
  PutPixel(GetBackSurface(), 0, 0, 0);
  RecordOf(g)->colorKey = 0;
  PutPixel(RecordOf(g)->surface, 0, 0, 0xFF000000);
  RecordOf(g)->settings.systemMemory = 1;  // the texels as they are, top byte included
  DirectDraw().mmx = 1;
  Draw(0, 0, g);
  DirectDraw().mmx = 0;
  EXPECT_EQ(PixelOf(target, 0, 0), 0x7F000000u);
  // Modulated BlendNone scales every channel through the table.
  SetBlendMode(BlendNone, 0);
  State().modulateColor = 0x00FF8000;
  PutPixel(RecordOf(g)->surface, 0, 0, 0x00FFFFFF);
  Draw(0, 0, g);
  State().modulateColor = kModulateNone;
  EXPECT_EQ(PixelOf(target, 0, 0), 0x00FE7F00u);
}

// A graph drawn onto itself one pixel to the right: each texel is read after
// the pixel before it was written, as the single-pixel loops do.
TEST_F(BlitterTest, DrawsOntoTheirOwnSurfacePixelByPixel) {
  StartAt(32);
  std::vector<uint32_t> texels(16);
  for (int i = 0; i < 16; ++i) texels[static_cast<size_t>(i)] = (0x00102030u * static_cast<uint32_t>(i + 1)) & 0xFFFFFF;
  int g = Graph(16, 1, texels);
  RecordOf(g)->settings.systemMemory = 1;  // the texels are read in place
  ASSERT_EQ(SetDrawTarget(g), 0);
  State().targetInVideoMemory = 0;
  SetBlendMode(BlendAlpha, 100);
  ASSERT_EQ(Draw(1, 0, g), 0);
  const int32_t* t = &DirectDraw().multiplyTable[0][0];
  std::vector<uint32_t> want = texels;
  for (int x = 1; x < 16; ++x) {
    want[static_cast<size_t>(x)] = pixelrule::TableMix(Rgb888Layout{}, want[static_cast<size_t>(x - 1)], t + 100 * 256,
                                                       want[static_cast<size_t>(x)], t + 156 * 256);
  }
  for (int x = 0; x < 16; ++x) EXPECT_EQ(PixelOf(RecordOf(g)->surface, x, 0), want[static_cast<size_t>(x)]) << x;
}

TEST_F(BlitterTest, NothingDrawnWhereTheModeOrParameterSaySo) {
  StartAt(32);
  platform::Surface* target = GetDrawTargetSurface();
  int g = Graph(1, 1, {0x00FFFFFF});
  for (auto [mode, p] : {std::pair{BlendAlpha, 0}, {BlendAdd, 0}, {BlendSub, 0}, {BlendXor, 128}, {BlendAddPass, 9}}) {
    PutPixel(target, 0, 0, 0x00123456);
    SetBlendMode(mode, p);
    EXPECT_EQ(Draw(0, 0, g), 0);
    EXPECT_EQ(PixelOf(target, 0, 0), 0x00123456u) << mode;
  }
}

TEST_F(BlitterTest, PlainDrawsAreSurfaceCopiesWithoutLocks) {
  StartAt(16);
  platform::Surface* target = GetDrawTargetSurface();
  int g = Graph(2, 1, {0x1234, 0x0001});
  RecordOf(g)->colorKey = 0x000008;  // the screen colour 0x0001
  SetSurfaceColorKey(GetBmpData(PieceOf(g))->surface);
  Fill(target, 0x7777);
  platform::fault::inject("surface.lock", Mode::Always);
  SetBlendMode(BlendNone, 0);
  EXPECT_EQ(Draw(0, 0, g, 1), 0);
  EXPECT_EQ(PixelOf(target, 0, 0), 0x1234u);
  EXPECT_EQ(PixelOf(target, 1, 0), 0x7777u);
  EXPECT_EQ(Draw(0, 0, g, 0), 0);
  EXPECT_EQ(PixelOf(target, 1, 0), 0x0001u);
  platform::fault::clearAll();
  // An opaque BlendAlpha is handed back to the plain copy by the kernel.
  Fill(target, 0x7777);
  SetBlendMode(BlendAlpha, 255);
  EXPECT_EQ(Draw(5, 5, g), 0);
  EXPECT_EQ(PixelOf(target, 5, 5), 0x1234u);
  EXPECT_EQ(PixelOf(target, 6, 5), 0x0001u);
}

TEST_F(BlitterTest, EightBitScreensAlwaysCopyPlainly) {
  Start(64, 48, 8, 1, 320, 240, 8);
  SetDrawTarget(kBackScreen);
  platform::Surface* target = GetDrawTargetSurface();
  int g = Graph(1, 1, {0x42}, {128});
  Fill(target, 0x11);
  platform::fault::inject("surface.lock", Mode::Always);
  SetBlendMode(BlendSub, 200);
  State().modulateColor = 0x00808080;
  EXPECT_EQ(Draw(1, 1, g), 0);
  State().modulateColor = kModulateNone;
  EXPECT_EQ(PixelOf(target, 1, 1), 0x42u);
}

TEST_F(BlitterTest, ClippingDrawsTheVisiblePartAtItsPlace) {
  StartAt(16);
  platform::Surface* target = GetDrawTargetSurface();
  std::vector<uint32_t> texels(16);
  for (int i = 0; i < 16; ++i) texels[static_cast<size_t>(i)] = 0x0100u + static_cast<uint32_t>(i);
  int g = Graph(4, 4, texels, std::vector<uint8_t>(16, 255));
  SetDrawClipRect(10, 10, 20, 20);
  Fill(target, 0);
  SetBlendMode(BlendNone, 0);
  ASSERT_EQ(Draw(8, 9, g), 0);
  for (int y = 9; y <= 13; ++y) {
    for (int x = 8; x <= 12; ++x) {
      bool inside = x >= 10 && x <= 11 && y >= 10 && y <= 12;
      uint32_t want = inside ? 0x0100u + static_cast<uint32_t>((y - 9) * 4 + (x - 8)) : 0u;
      EXPECT_EQ(PixelOf(target, x, y), want) << x << "," << y;
    }
  }
  // Wholly outside: nothing is locked.
  platform::fault::inject("surface.lock", Mode::Always);
  EXPECT_EQ(Draw(30, 10, g), 0);
  EXPECT_EQ(Draw(-4, 10, g), 0);
  EXPECT_EQ(Draw(INT32_MAX - 2, INT32_MIN, g), 0);
}

// Blends read the destination in place, in video memory or not and with an
// alpha plane: each pixel is read just before it is written, so a copy in
// work surface 1 would give the same pixels.
TEST_F(BlitterTest, BlendsReadTheTargetInPlace) {
  StartAt(16);
  platform::Surface* target = GetDrawTargetSurface();
  platform::Surface* work1 = GetWorkSurface();
  int g = Graph(2, 2, {0xFFFF, 0x1234, 0x8000, 0x07E0});
  int planed = Graph(2, 2, {0xFFFF, 0x1234, 0x8000, 0x07E0}, {128, 255, 0, 7});
  struct Case {
    int graph;
    int mode;
    int inVideo;
  } cases[] = {{g, BlendAlpha, 0}, {g, BlendAlpha, 0x4000}, {planed, BlendNone, 0}, {planed, BlendAdd, 0x4000}};
  std::vector<uint32_t> first;
  for (const Case& c : cases) {
    Paint(target, 3);
    Fill(work1, 0xABCD);
    State().targetInVideoMemory = c.inVideo;
    SetBlendMode(c.mode, 128);
    ASSERT_EQ(Draw(4, 5, c.graph), 0);
    EXPECT_EQ(PixelOf(work1, 0, 0), 0xABCDu);
    EXPECT_EQ(PixelOf(work1, 1, 1), 0xABCDu);
  }
  // The same blend gives the same pixels wherever the target lives.
  for (int inVideo : {0, 0x4000}) {
    Paint(target, 5);
    State().targetInVideoMemory = inVideo;
    SetBlendMode(BlendAlpha, 100);
    Draw(4, 5, g);
    std::vector<uint32_t> now = {PixelOf(target, 4, 5), PixelOf(target, 5, 5), PixelOf(target, 4, 6),
                                 PixelOf(target, 5, 6)};
    if (first.empty()) first = now;
    EXPECT_EQ(now, first);
  }
}

// Texels are read in place from any other surface, in video memory or not;
// a video-memory graph drawn onto its own surface under its own rectangle is
// read through a copy in work surface 2, so that no texel is read after the
// draw has written it.
TEST_F(BlitterTest, OnlyAGraphDrawnOntoItselfIsReadThroughWorkSurfaceTwo) {
  StartAt(32);
  DirectDrawState& s = DirectDraw();
  const std::vector<uint32_t> texels = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0};
  int g = Graph(4, 1, texels);
  SetBlendMode(BlendAdd, 128);
  for (int systemMemory : {1, 0}) {
    Fill(s.work2, 0x00ABCDEF);
    RecordOf(g)->settings.systemMemory = systemMemory;
    Draw(0, 0, g);
    EXPECT_EQ(PixelOf(s.work2, 0, 0), 0x00ABCDEFu);
  }

  // The same texels in a second graph drawn onto a copy of the first give
  // the pixels the draw onto itself must give.
  int target = Graph(4, 1, texels), source = Graph(4, 1, texels);
  ASSERT_EQ(SetDrawTarget(target), 0);
  Draw(1, 0, source);
  std::vector<uint32_t> want;
  for (int x = 0; x < 4; ++x) want.push_back(PixelOf(RecordOf(target)->surface, x, 0));
  ASSERT_EQ(SetDrawTarget(g), 0);
  RecordOf(g)->settings.systemMemory = 0;
  Draw(1, 0, g);
  EXPECT_EQ(PixelOf(s.work2, 0, 0), 0x00102030u);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelOf(RecordOf(g)->surface, x, 0), want[static_cast<size_t>(x)]) << x;
}

// A graph target larger than the screen-sized work surfaces is read in place.
TEST_F(BlitterTest, TargetsLargerThanTheWorkSurfacesAreReadInPlace) {
  StartAt(16);
  int target = Graph(100, 60, std::vector<uint32_t>(6000, 0x0000));
  int big = Graph(90, 55, std::vector<uint32_t>(90 * 55, 0xFFFF));
  ASSERT_EQ(SetDrawTarget(target), 0);
  State().targetInVideoMemory = 0x4000;
  RecordOf(big)->settings.systemMemory = 0;
  SetBlendMode(BlendAdd, 255);
  ASSERT_EQ(Draw(0, 0, big), 0);
  EXPECT_EQ(PixelOf(RecordOf(target)->surface, 89, 54), 0xF7DEu);  // T[255][31] = 30, T[255][63] = 62
  EXPECT_EQ(PixelOf(RecordOf(target)->surface, 90, 54), 0x0000u);
}

TEST_F(BlitterTest, FrontScreenDrawsLandAtTheClientArea) {
  StartAt(16);
  SetDrawTarget(kFrontScreen);
  Rect client;
  GetClientScreenRect(&client);
  platform::Surface* primary = GetPrimarySurface();
  int g = Graph(1, 1, {0xFFFF}, {255});
  Fill(primary, 0);
  SetBlendMode(BlendNone, 0);
  ASSERT_EQ(Draw(2, 3, g), 0);
  EXPECT_EQ(PixelOf(primary, client.left + 2, client.top + 3), 0xFFFFu);
}

TEST_F(BlitterTest, RefusalsAnswerMinusOne) {
  StartAt(16);
  int g = Graph(1, 1, {0xFFFF});
  EXPECT_EQ(G_DDraw_DrawGraph(0, 0, -1, 0), -1);
  EXPECT_EQ(G_DDraw_DrawGraph(0, 0, g, 0), -1);  // a graph handle is not a piece
  DirectDraw().direct3DTarget = 1;
  EXPECT_EQ(Draw(0, 0, g), -1);
  DirectDraw().direct3DTarget = 0;
  // A piece whose surface record is gone draws nothing.
  platform::Surface* target = GetDrawTargetSurface();
  Fill(target, 0);
  int surface = GetBmpData(PieceOf(g))->surface;
  GetBmpData(PieceOf(g))->surface = -1;
  EXPECT_EQ(Draw(0, 0, g), -1);
  EXPECT_EQ(PixelOf(target, 0, 0), 0u);
  GetBmpData(PieceOf(g))->surface = surface;
  int piece = PieceOf(g);
  DeleteGraphHandle(g, 0);
  EXPECT_EQ(G_DDraw_DrawGraph(0, 0, piece, 0), -1);
}

// Each lock that fails ends the program with its own message, after the
// locks taken before it were given back.  A blend locks the destination and
// the texels (its background is read in place).
TEST_F(BlitterTest, LockFailuresEndTheProgramNamingTheSurface) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EnableLog();
  StartAt(16);
  int g = Graph(2, 2, {1, 2, 3, 4});
  SetBlendMode(BlendAlpha, 128);
  State().targetInVideoMemory = 0x4000;
  RecordOf(g)->settings.systemMemory = 1;
  DirectDraw().surfaceCopyMethod = kCopyByBltFast;  // copies that take no locks
  ExpectEachLockFailureLogs([&] { Draw(0, 0, g); }, {"転送先サーフェスのロックに失敗しました in G_DDraw_DrawGraph ",
                                                     "転送元１サーフェスのロックに失敗しました in G_DDraw_DrawGraph "});
}

}  // namespace
