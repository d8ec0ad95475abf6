// The stretched and mirrored draw on a started engine: where each pixel's
// texel comes from (mirroring, scaling, clipping, extreme sizes), the
// hand-off of unscaled draws to the blitter, the copies into the work
// surfaces, the 8-bit path, the modes and depths that draw nothing, the
// refusals, the lock failures, and the front ends in every blend mode
// against the slow reference of the kernels.
#include "engine/graphics/software_draw/stretch_draw.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "../ddraw/ddraw_fixture.h"
#include "../ddraw/graph_pixels.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/software_draw/image_blitter.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/software/transform_reference.h"
#include "engine/graphics/surface_table.h"
#include "engine/system/message_pump.h"
#include "support/picture_files.h"
#include "support/pixel_rule_support.h"

namespace {

using platform::fault::Mode;
using testsupport::Fill;
using testsupport::Graph;
using testsupport::PieceOf;
using testsupport::PixelOf;
using testsupport::PutPixel;
using testsupport::RecordOf;

std::vector<uint32_t> Pixels(platform::Surface* s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < s->height(); ++y) {
    for (int x = 0; x < s->width(); ++x) out.push_back(PixelOf(s, x, y));
  }
  return out;
}

void Paint(platform::Surface* s, testsupport::PixelSource& r) {
  uint32_t bits = static_cast<uint32_t>(s->format().bytesPerPixel() * 8);
  for (int y = 0; y < s->height(); ++y) {
    for (int x = 0; x < s->width(); ++x) PutPixel(s, x, y, r.Next(bits));
  }
}

// Texels numbered from 1, row by row.
int NumberedGraph(int w, int h) {
  std::vector<uint32_t> t;
  for (int i = 0; i < w * h; ++i) t.push_back(static_cast<uint32_t>(i + 1));
  return Graph(w, h, t);
}

int Stretch(int x1, int y1, int x2, int y2, int graph, int transparent = 0) {
  return G_DDraw_DrawExtendGraph(x1, y1, x2, y2, GetGraphRecord(graph), transparent);
}

DrawScreenState& State() { return GraphicsManager().drawScreen; }

// The texel of an axis that pixel p shows when the graph's `texels` are
// stretched from corner a to corner b; -1 outside.
int64_t TexelAt(int64_t p, int64_t a, int64_t b, int64_t texels) {
  int64_t lo = std::min(a, b), hi = std::max(a, b);
  if (p < lo || p >= hi) return -1;
  return transformref::TexelOf(p - lo, ((hi - lo) << 16) / texels, texels, b < a);
}

class StretchTest : public DirectDrawTest {
 protected:
  void StartAt(int bits) {
    Start(64, 48, bits, 1, 320, 240, bits == 8 ? 8 : bits);
    SetDrawTarget(kBackScreen);
  }
  // Every pixel of the target against a stretched numbered graph of w x h
  // (BlendNone, no plane: the pixel is the texel), `sentinel` outside.
  void ExpectMapping(int w, int h, int x1, int y1, int x2, int y2, uint32_t sentinel) {
    platform::Surface* target = GetDrawTargetSurface();
    const Rect& area = State().drawArea;
    for (int y = 0; y < target->height(); ++y) {
      for (int x = 0; x < target->width(); ++x) {
        int64_t u = TexelAt(x, x1, x2, w), v = TexelAt(y, y1, y2, h);
        bool inside = u >= 0 && v >= 0 && x >= area.left && x < area.right && y >= area.top && y < area.bottom;
        uint32_t want = inside ? static_cast<uint32_t>(v * w + u + 1) : sentinel;
        ASSERT_EQ(PixelOf(target, x, y), want)
            << "at " << x << "," << y << " of " << x1 << "," << y1 << " - " << x2 << "," << y2;
      }
    }
  }
};

TEST_F(StretchTest, PixelsShowTheTexelsOfTheMapping) {
  StartAt(32);
  struct Case {
    int w, h, x1, y1, x2, y2;
    Rect area;
  };
  const Rect whole{0, 0, 64, 48};
  const Case cases[] = {
      {5, 3, 20, 4, 15, 7, whole},              // mirrored left to right, one texel a pixel
      {5, 3, 15, 7, 20, 4, whole},              // upside down
      {5, 3, 20, 7, 15, 4, whole},              // both: turned by 180 degrees
      {4, 2, 3, 5, 11, 9, whole},               // twice the size: step 0x20000
      {8, 6, 3, 5, 7, 8, whole},                // half: pixel k shows texel 2k
      {7, 5, 2, 1, 15, 4, whole},               // odd factors
      {3, 2, 5, 6, 16, 13, {10, 9, 64, 48}},    // clipped at the area's left and top edges
      {3, 2, 16, 13, 5, 6, {10, 9, 64, 48}},    // the same mirrored
      {9, 4, -30, 40, 60, 60, {0, 0, 64, 47}},  // reaching past the bottom and both sides
  };
  for (const Case& c : cases) {
    int g = NumberedGraph(c.w, c.h);
    SetDrawClipRect(c.area.left, c.area.top, c.area.right, c.area.bottom);
    Fill(GetDrawTargetSurface(), 0xEE);
    SetBlendMode(BlendNone, 0);
    ASSERT_EQ(Stretch(c.x1, c.y1, c.x2, c.y2, g), 0);
    ExpectMapping(c.w, c.h, c.x1, c.y1, c.x2, c.y2, 0xEE);
    DeleteGraphHandle(g, 0);
  }
}

// Sizes far past what 32-bit 16.16 steps hold: a 1-texel graph over 40,000
// pixels reads only its texel, and a destination 65536 pixels wide (a step
// that would wrap to 0) is drawn at once.
TEST_F(StretchTest, ExtremeSizesStepIn64Bits) {
  StartAt(32);
  platform::Surface* target = GetDrawTargetSurface();
  int one = NumberedGraph(1, 1);
  Fill(target, 0xEE);
  ASSERT_EQ(Stretch(-20000, 0, 20000, 2, one), 0);
  EXPECT_EQ(PixelOf(target, 0, 0), 1u);
  EXPECT_EQ(PixelOf(target, 63, 1), 1u);
  EXPECT_EQ(PixelOf(target, 0, 2), 0xEEu);

  int four = NumberedGraph(4, 1);
  Fill(target, 0xEE);
  ASSERT_EQ(Stretch(40 - 65536, 0, 40, 1, four), 0);
  ExpectMapping(4, 1, 40 - 65536, 0, 40, 1, 0xEE);
  Fill(target, 0xEE);
  ASSERT_EQ(Stretch(40, 0, 40 - 65536, 1, four), 0);  // mirrored
  ExpectMapping(4, 1, 40, 0, 40 - 65536, 1, 0xEE);
  Fill(target, 0xEE);
  ASSERT_EQ(Stretch(INT32_MIN, 3, INT32_MAX, 5, four), 0);
  ExpectMapping(4, 1, INT32_MIN, 3, INT32_MAX, 5, 0xEE);
}

TEST_F(StretchTest, RefusalsAnswerMinusOneWithoutLocking) {
  StartAt(16);
  int g = NumberedGraph(4, 4);
  platform::fault::inject("surface.lock", Mode::Always);
  EXPECT_EQ(Stretch(5, 5, 5, 10, g), -1);    // no width
  EXPECT_EQ(Stretch(5, 5, 10, 5, g), -1);    // no height
  EXPECT_EQ(Stretch(70, 5, 90, 10, g), -1);  // wholly outside the draw area
  EXPECT_EQ(Stretch(90, 10, 70, 5, g), -1);  // mirrored, outside
  EXPECT_EQ(G_DDraw_DrawExtendGraph(0, 0, 8, 8, nullptr, 0), -1);
  GraphRecord* record = GetGraphRecord(g);
  record->width = 0;  // a graph of no width never divides
  EXPECT_EQ(Stretch(0, 0, 8, 8, g), -1);
  record->width = 4;
  // A piece reaching past its surface.
  BmpData* piece = GetBmpData(PieceOf(g));
  piece->surfaceX = static_cast<uint16_t>(RecordOf(g)->surface->width() - 2);
  EXPECT_EQ(Stretch(0, 0, 8, 8, g), -1);
  piece->surfaceX = 0;
  DirectDraw().direct3DTarget = 1;
  EXPECT_EQ(Stretch(0, 0, 8, 8, g), -1);
  DirectDraw().direct3DTarget = 0;
  int stale = PieceOf(g);
  DeleteGraphHandle(g, 0);
  GraphRecord fake{};
  fake.subHandleCount = 1;
  fake.subHandles[0] = stale;
  fake.width = 4;
  fake.height = 4;
  EXPECT_EQ(G_DDraw_DrawExtendGraph(0, 0, 8, 8, &fake, 0), -1);
}

// The same size with the corners in order is the blitter's draw: the same
// pixels and the same result, also where the blitter answers 0 for a draw
// outside the area.
TEST_F(StretchTest, UnscaledDrawsAreTheBlitters) {
  StartAt(16);
  testsupport::PixelSource r(7);
  std::vector<uint32_t> texels(6 * 4);
  std::vector<uint8_t> alpha(texels.size());
  for (auto& t : texels) t = r.Next(16);
  for (auto& a : alpha) a = r.NextAlpha();
  int g = Graph(6, 4, texels, alpha);
  platform::Surface* target = GetDrawTargetSurface();
  SetBlendMode(BlendAlpha, 77);
  Paint(target, r);
  std::vector<uint32_t> start = Pixels(target);
  ASSERT_EQ(G_DDraw_DrawGraph(-2, 3, PieceOf(g), 0), 0);
  std::vector<uint32_t> blitted = Pixels(target);
  for (int y = 0; y < target->height(); ++y) {
    for (int x = 0; x < target->width(); ++x) PutPixel(target, x, y, start[static_cast<size_t>(y * 64 + x)]);
  }
  ASSERT_EQ(Stretch(-2, 3, 4, 7, g), 0);
  EXPECT_EQ(Pixels(target), blitted);
  EXPECT_EQ(Stretch(100, 3, 106, 7, g), 0);  // the blitter's answer
}

// Texels are read in place from any other surface, in video memory or not;
// a video-memory graph stretched onto its own surface over the texels it
// reads is read through a copy of the span in work surface 2, so that no
// texel is read after the draw has written it.
TEST_F(StretchTest, OnlyAGraphStretchedOntoItselfIsReadThroughWorkSurfaceTwo) {
  StartAt(32);
  DirectDrawState& s = DirectDraw();
  platform::Surface* target = GetDrawTargetSurface();
  int g = NumberedGraph(8, 4);
  SetBlendMode(BlendNone, 0);
  SetDrawClipRect(10, 10, 18, 14);
  for (int systemMemory : {1, 0}) {
    RecordOf(g)->settings.systemMemory = systemMemory;
    for (bool mirrored : {false, true}) {
      Fill(s.work2, 0xAB);
      Fill(target, 0xEE);
      ASSERT_EQ(mirrored ? Stretch(22, 16, 6, 8, g) : Stretch(6, 8, 22, 16, g), 0);
      mirrored ? ExpectMapping(8, 4, 22, 16, 6, 8, 0xEE) : ExpectMapping(8, 4, 6, 8, 22, 16, 0xEE);
      EXPECT_EQ(PixelOf(s.work2, 0, 0), 0xABu) << systemMemory << mirrored;
    }
  }
  SetDrawClipRect(0, 0, 64, 48);

  // Drawn onto itself, mirrored and enlarged over its own texels: the pixels
  // of the same draw from an untouched twin of the graph.
  const int w = 6, h = 3;
  testsupport::PixelSource r(11);
  std::vector<uint32_t> texels(w * h);
  for (auto& t : texels) t = r.Next(24);
  int self = Graph(w, h, texels), twin = Graph(w, h, texels), copy = Graph(w, h, texels);
  SetBlendMode(BlendAdd, 200);
  ASSERT_EQ(SetDrawTarget(copy), 0);
  ASSERT_EQ(Stretch(5, 3, 1, 0, twin), 0);
  ASSERT_EQ(SetDrawTarget(self), 0);
  RecordOf(self)->settings.systemMemory = 0;
  Fill(s.work2, 0xAB);
  ASSERT_EQ(Stretch(5, 3, 1, 0, self), 0);
  EXPECT_EQ(PixelOf(s.work2, 0, 0), texels[1]);  // the span of columns 1 to 5 copied to (0, 0)
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(PixelOf(RecordOf(self)->surface, x, y), PixelOf(RecordOf(copy)->surface, x, y)) << x << "," << y;
    }
  }
  // Beside its own texels no copy is made.
  Fill(s.work2, 0xAB);
  ASSERT_EQ(Stretch(5, 0, 6, 3, self), 0);
  EXPECT_EQ(PixelOf(s.work2, 0, 0), 0xABu);
}

// Blends read the destination in place, in video memory or not and with an
// alpha plane: the stretched walk reads each pixel just before writing it,
// so a copy in work surface 1 would give the same pixels.  A target larger
// than the work surface is drawn alike.
TEST_F(StretchTest, BlendsReadTheTargetInPlace) {
  StartAt(16);
  platform::Surface* target = GetDrawTargetSurface();
  platform::Surface* work1 = GetWorkSurface();
  int g = Graph(1, 1, {0xFFFF});
  int planed = Graph(1, 1, {0xFFFF}, {255});
  const uint32_t added = (30u << 11) | (62u << 5) | 30u;  // T[255][x] = x - 1 per channel
  std::vector<uint32_t> first;
  for (int graph : {g, planed}) {
    for (int inVideo : {0, 0x4000}) {
      SetBlendMode(BlendAdd, 255);
      Fill(target, 0x0841);
      PutPixel(target, 5, 6, 0x0000);
      Fill(work1, 0xABCD);
      State().targetInVideoMemory = inVideo;
      ASSERT_EQ(Stretch(4, 5, 7, 8, graph), 0);
      EXPECT_EQ(PixelOf(work1, 0, 0), 0xABCDu);
      EXPECT_EQ(PixelOf(work1, 1, 1), 0xABCDu);
      EXPECT_EQ(PixelOf(target, 5, 6), added) << graph << " " << inVideo;
      if (first.empty()) first = Pixels(target);
      EXPECT_EQ(Pixels(target), first) << graph << " " << inVideo;
    }
  }

  int big = Graph(100, 60, std::vector<uint32_t>(6000, 0x0000));
  ASSERT_EQ(SetDrawTarget(big), 0);
  State().targetInVideoMemory = 0x4000;
  Fill(work1, 0xABCD);
  ASSERT_EQ(Stretch(0, 0, 90, 55, g), 0);
  EXPECT_EQ(PixelOf(work1, 0, 0), 0xABCDu);
  EXPECT_EQ(PixelOf(RecordOf(big)->surface, 89, 54), added);
  EXPECT_EQ(PixelOf(RecordOf(big)->surface, 90, 54), 0x0000u);
}

TEST_F(StretchTest, EightBitScreensCopyIndicesWhateverTheMode) {
  StartAt(8);
  platform::Surface* target = GetDrawTargetSurface();
  int g = Graph(2, 1, {0x00, 0x42}, {255, 0});
  for (int mode : {int{BlendNone}, int{BlendSub}, int{BlendXor}, -1}) {
    SetBlendMode(mode, 0);
    Fill(target, 0x11);
    ASSERT_EQ(Stretch(4, 0, 0, 1, g, 1), 0);  // mirrored: index 0x42 first
    EXPECT_EQ(PixelOf(target, 0, 0), 0x42u) << mode;
    EXPECT_EQ(PixelOf(target, 2, 0), 0x11u) << mode;  // index 0 is transparent
    ASSERT_EQ(Stretch(4, 0, 0, 1, g, 2), 0);          // only bit 0 of the flag counts
    EXPECT_EQ(PixelOf(target, 2, 0), 0x00u) << mode;
  }
}

TEST_F(StretchTest, ModesAndDepthsWithoutLoopsDrawNothing) {
  StartAt(32);
  platform::Surface* target = GetDrawTargetSurface();
  int g = NumberedGraph(2, 2);
  for (int mode : {int{BlendAddPass}, int{BlendXor}, -2}) {
    SetBlendMode(mode, 128);
    Fill(target, 0xEE);
    EXPECT_EQ(Stretch(0, 0, 5, 5, g), 0) << mode;
    EXPECT_EQ(PixelOf(target, 1, 1), 0xEEu) << mode;
  }
}

TEST_F(StretchTest, TwentyFourBitScreensDrawNothing) {
  Start(64, 48, 16, 1, 320, 240, 16);
  host().setDesktop(platform::DesktopInfo{320, 240, 24, 60});
  platform::HostEvent e;
  e.type = platform::HostEvent::Type::DisplayChanged;
  e.width = 320;
  e.height = 240;
  e.bits = 32;  // the message says 32 bits, the desktop has 24
  host().queueEvent(e);
  PumpWindowMessages();
  ASSERT_EQ(DirectDraw().screenBits, 24);
  SetDrawTarget(kBackScreen);
  int g = NumberedGraph(2, 2);
  platform::Surface* target = GetDrawTargetSurface();
  Fill(target, 0xEE);
  SetBlendMode(BlendNone, 0);
  EXPECT_EQ(Stretch(0, 0, 5, 5, g), 0);
  EXPECT_EQ(PixelOf(target, 1, 1), 0xEEu);
}

// Each lock that fails ends the program with its own message, after the
// locks taken before it were given back.  A blend locks the destination and
// the texels (its background is read in place).
TEST_F(StretchTest, LockFailuresEndTheProgramNamingTheSurface) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EnableLog();
  StartAt(16);
  int g = NumberedGraph(2, 2);
  SetBlendMode(BlendAlpha, 128);
  State().targetInVideoMemory = 0x4000;
  RecordOf(g)->settings.systemMemory = 1;
  DirectDraw().surfaceCopyMethod = kCopyByBltFast;  // copies that take no locks
  ExpectEachLockFailureLogs([&] { Stretch(0, 0, 5, 5, g); },
                            {"転送先サーフェスのロックに失敗しました in G_DDraw_DrawExtendGraph ",
                             "転送元サーフェス１のロックに失敗しました in G_DDraw_DrawExtendGraph "});
}

// A draw through one of the front ends: 0 DrawExtendGraph from (x1, y1) to
// (x2, y2), 1 DrawMirroredGraph at (x1, y1), 2 a mirrored DrawGraphPart of
// texels 1 to 4 of rows 1 to 3 at (x1, y1).
struct FrontEndDraw {
  int kind;
  int x1, y1, x2, y2;
};

int DrawThrough(const FrontEndDraw& d, int graph) {
  if (d.kind == 0) return DrawExtendGraph(d.x1, d.y1, d.x2, d.y2, graph, 1);
  if (d.kind == 1) return DrawMirroredGraph(d.x1, d.y1, graph, 1);
  return DrawGraphPart(d.x1, d.y1, 1, 1, 4, 3, graph, 1, 1);
}

// Where the corners of the whole w x h graph land for a draw, and the area
// it is cut to.
struct Placement {
  int x1, y1, x2, y2;
  Rect area;
};

Placement Place(const FrontEndDraw& d, int w, int h, const Rect& area) {
  if (d.kind == 0) return {d.x1, d.y1, d.x2, d.y2, area};
  if (d.kind == 1) return {d.x1 + w, d.y1, d.x1, d.y1 + h, area};
  int left = d.x1 + 1 + 4 - w;
  return {left + w, d.y1 - 1, left, d.y1 - 1 + h, platform::intersect(area, Rect{d.x1, d.y1, d.x1 + 4, d.y1 + 3})};
}

// The reference of one draw of a w x h graph (alpha bytes or none) over the
// pixels of a target `width` wide: the mapping and the kernels' slow rules.
void DrawReference(std::vector<uint32_t>& pixels, int width, const Placement& at, int w, int h,
                   const std::vector<uint32_t>& texels, const std::vector<uint8_t>& alpha,
                   const transformref::Screen& screen, const transformref::State& st) {
  const int height = static_cast<int>(pixels.size()) / width;
  for (int y = std::max(at.area.top, 0); y < std::min(at.area.bottom, height); ++y) {
    for (int x = std::max(at.area.left, 0); x < std::min(at.area.right, width); ++x) {
      int64_t u = TexelAt(x, at.x1, at.x2, w), v = TexelAt(y, at.y1, at.y2, h);
      if (u < 0 || v < 0) continue;
      size_t t = static_cast<size_t>(v * w + u);
      uint32_t& pixel = pixels[static_cast<size_t>(y * width + x)];
      std::optional<uint32_t> out = transformref::Pixel(screen, st, texels[t], pixel, alpha.empty() ? -1 : alpha[t]);
      if (out) pixel = *out;
    }
  }
}

// The front ends in every blend mode, with a plane, a key, modulation and
// sixteen levels, partly outside the draw area, against the mapping and the
// slow reference of the kernels.
class StretchFrontEndTest : public StretchTest, public testing::WithParamInterface<int> {};

TEST_P(StretchFrontEndTest, FrontEndsDrawTheReferencePixels) {
  const int bits = GetParam();
  StartAt(bits);
  testsupport::PixelSource r(static_cast<uint32_t>(bits));
  const uint32_t all = bits == 32 ? 0x00FFFFFFu : 0xFFFFu;
  const int w = 7, h = 5;
  const uint32_t key = static_cast<uint32_t>(MakeScreenColor(0x10, 0x20, 0x30));
  std::vector<uint32_t> texels(w * h);
  std::vector<uint8_t> alpha(w * h);
  for (auto& t : texels) t = r.Below(5) == 0 ? key : r.Next(32) & all;
  for (auto& a : alpha) a = r.NextAlpha();
  platform::Surface* target = GetDrawTargetSurface();
  transformref::Screen screen = transformref::ScreenOf(bits == 32 ? PixelLayout::Rgb888 : PixelLayout::Rgb565);

  const FrontEndDraw draws[] = {{0, -5, 40, 20, 52}, {0, 60, 30, 45, 10}, {1, 60, -2, 0, 0}, {2, 50, 20, 0, 0}};
  for (bool plane : {false, true}) {
    int g = Graph(w, h, texels, plane ? alpha : std::vector<uint8_t>{});
    RecordOf(g)->colorKey = 0x00102030;
    for (int mode : {int{BlendNone}, int{BlendAlpha}, int{BlendAdd}, int{BlendSub}, int{BlendMul}}) {
      for (auto [m, fast, p] :
           {std::tuple{0xFFFFFFFFu, 0, 128}, {0x00C08040u, 0, 200}, {0xFFFFFFFFu, 1, 130}, {0x00FF80FFu, 1, 60}}) {
        for (const FrontEndDraw& d : draws) {
          SetBlendMode(mode, p);
          State().modulateColor = m;
          DirectDraw().fastBlend = fast;
          Paint(target, r);
          std::vector<uint32_t> want = Pixels(target);
          Placement at = Place(d, w, h, State().drawArea);
          ASSERT_EQ(DrawThrough(d, g), 0);
          transformref::State st{mode, p, m, fast, 1, key, TransformWalker::Stretch};
          DrawReference(want, target->width(), at, w, h, texels, plane ? alpha : std::vector<uint8_t>{}, screen, st);
          std::vector<uint32_t> got = Pixels(target);
          for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i], want[i]) << "kind " << d.kind << " plane " << plane << " mode " << mode << " m " << m
                                       << " fast " << fast << " at " << i % 64 << "," << i / 64;
          }
        }
      }
    }
    DeleteGraphHandle(g, 0);
  }
  State().modulateColor = kModulateNone;
  DirectDraw().fastBlend = 0;
}

// A loaded picture with its alpha picture and black as the key, drawn
// stretched, mirrored and as a mirrored part in each blend mode, partly
// outside the draw area, reaches the window as the reference pixels; an
// unscaled stretched draw presents the frame of DrawGraph.
TEST_P(StretchFrontEndTest, LoadedPicturesReachThePresentedFrame) {
  const int bits = GetParam();
  StartAt(bits);
  const int w = 9, h = 6;
  testsupport::PixelSource r(static_cast<uint32_t>(bits) + 100);
  testsupport::BmpLayout picture, alphaPicture;
  picture.width = alphaPicture.width = w;
  picture.height = alphaPicture.height = -h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t rgb = r.Below(5) == 0 ? 0 : r.Next(24);
      uint8_t a = static_cast<uint8_t>(r.NextAlpha());
      picture.pixels +=
          {static_cast<char>(rgb & 0xFF), static_cast<char>((rgb >> 8) & 0xFF), static_cast<char>(rgb >> 16)};
      alphaPicture.pixels += std::string(3, static_cast<char>(a));
    }
    picture.pixels.append(static_cast<size_t>((4 - w * 3 % 4) % 4), '\0');
    alphaPicture.pixels.append(static_cast<size_t>((4 - w * 3 % 4) % 4), '\0');
  }
  testsupport::WriteFileBytes("tile.bmp", testsupport::BmpFile(picture));
  testsupport::WriteFileBytes("tile_a.bmp", testsupport::BmpFile(alphaPicture));
  const int g = LoadGraphDefault("tile.bmp");
  ASSERT_NE(g, -1);
  ASSERT_NE(RecordOf(g)->alphaBuffer, nullptr);

  // The texels and alpha bytes as loaded.
  const BmpData& piece = *GetBmpData(PieceOf(g));
  const SurfaceRecord& record = *RecordOf(g);
  std::vector<uint32_t> texels;
  std::vector<uint8_t> alpha;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      texels.push_back(PixelOf(record.surface, piece.surfaceX + x, piece.surfaceY + y));
      alpha.push_back(record.alphaBuffer[(piece.surfaceY + y) * record.alphaPitch + piece.surfaceX + x]);
    }
  }
  const uint32_t colorKey = static_cast<uint32_t>(record.colorKey);
  const uint32_t key =
      static_cast<uint32_t>(MakeScreenColor((colorKey >> 16) & 0xFF, (colorKey >> 8) & 0xFF, colorKey & 0xFF));
  ASSERT_NE(std::count(texels.begin(), texels.end(), key), 0);

  platform::Surface* target = GetDrawTargetSurface();
  const PixelFormat& format = DirectDraw().screenFormat;
  transformref::Screen screen = transformref::ScreenOf(bits == 32 ? PixelLayout::Rgb888 : PixelLayout::Rgb565);
  // The pixels as the window shows them.
  auto shown = [&](const std::vector<uint32_t>& pixels) {
    const int bytes = bits / 8;
    std::vector<uint8_t> packed(pixels.size() * static_cast<size_t>(bytes));
    for (size_t i = 0; i < pixels.size(); ++i) std::memcpy(&packed[i * bytes], &pixels[i], static_cast<size_t>(bytes));
    platform::FrameView view{target->width(), target->height(), target->width() * bytes, packed.data(), bits,
                             format.redMask,  format.greenMask, format.blueMask};
    std::vector<uint32_t> rgb(pixels.size());
    platform::frameToRgb(view, rgb.data());
    return rgb;
  };
  auto presented = [&] {
    EXPECT_EQ(PresentScreen(), 0);
    const platform::HeadlessHost::Frame& frame = host().lastFrame();
    EXPECT_EQ(frame.width, target->width());
    return frame.pixels;
  };

  SetDrawClipRect(3, 2, 58, 45);
  const FrontEndDraw draws[] = {{0, -7, 30, 25, 50}, {0, 62, 20, 40, -4}, {1, 52, 1, 0, 0}, {2, 1, 10, 0, 0}};
  for (auto [mode, p] : {std::pair{int{BlendNone}, 0},
                         {int{BlendAlpha}, 150},
                         {int{BlendAdd}, 200},
                         {int{BlendSub}, 220},
                         {int{BlendMul}, 0}}) {
    SetBlendMode(mode, p);
    Paint(target, r);
    std::vector<uint32_t> want = Pixels(target);
    transformref::State st{mode, p, kModulateNone, 0, 1, key, TransformWalker::Stretch};
    for (const FrontEndDraw& d : draws) {
      ASSERT_EQ(DrawThrough(d, g), 0);
      DrawReference(want, target->width(), Place(d, w, h, State().drawArea), w, h, texels, alpha, screen, st);
    }
    EXPECT_EQ(presented(), shown(want)) << "mode " << mode;
  }

  // Unscaled, the frame of DrawGraph.
  SetBlendMode(BlendAlpha, 90);
  Paint(target, r);
  const std::vector<uint32_t> start = Pixels(target);
  ASSERT_EQ(DrawGraph(-2, 40, g, 1), 0);
  const std::vector<uint32_t> blitted = presented();
  for (size_t i = 0; i < start.size(); ++i)
    PutPixel(target, static_cast<int>(i % 64), static_cast<int>(i / 64), start[i]);
  ASSERT_EQ(DrawExtendGraph(-2, 40, -2 + w, 40 + h, g, 1), 0);
  EXPECT_EQ(presented(), blitted);
  SetBlendMode(BlendNone, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, StretchFrontEndTest, testing::Values(16, 32));

}  // namespace
