// Free quads and turned graphs on a started engine: unturned and axis-aligned
// draws give the plain picture, mirrored forms land one column right, the
// float corners, far boxes, absurd scales, refusals, copies and the lock
// failure messages.
#include "engine/graphics/software_draw/transformed_graphs.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "../ddraw/ddraw_fixture.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/software_draw/image_blitter.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/software/raster_triangle.h"
#include "engine/graphics/surface_table.h"
#include "support/pixel_rule_support.h"
#include "transform_reference.h"

namespace {

using platform::fault::Mode;

DrawScreenState& State() { return GraphicsManager().drawScreen; }

int PieceOf(int graph) { return GetGraphRecord(graph)->subHandles[0]; }
SurfaceRecord* RecordOf(int graph) { return GetSurfaceRecord(GetBmpData(PieceOf(graph))->surface); }

class TransformedGraphsTest : public DirectDrawTest {
 protected:
  void StartAt(int bits) {
    Start(64, 48, bits, 1, 320, 240, bits);
    SetDrawTarget(kBackScreen);
    SetBlendMode(BlendNone, 0);
    target_ = GetDrawTargetSurface();
  }
  // A w x h graph whose texels are all different and never 0.
  int Graph(int w, int h) {
    int g = CreateGraphHandle(w, h, 0, 0);
    BmpData* piece = GetBmpData(PieceOf(g));
    platform::Surface* s = RecordOf(g)->surface;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) SetPixel(s, piece->surfaceX + x, piece->surfaceY + y, 0x0101u + 37u * y + x);
    }
    return g;
  }
  std::vector<uint32_t> Frame() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < target_->height(); ++y) {
      for (int x = 0; x < target_->width(); ++x) out.push_back(Pixel(target_, x, y));
    }
    return out;
  }
  void Clear() { target_->fill(nullptr, 0); }
  int Modi(int g, int x, int y, int w, int h, bool mirrored = false, int transparent = 0) {
    GraphRecord* r = GetGraphRecord(g);
    if (mirrored) return G_DDraw_DrawModiGraph(x + w, y, x, y, x + w, y + h, x, y + h, r, transparent);
    return G_DDraw_DrawModiGraph(x, y, x + w, y, x, y + h, x + w, y + h, r, transparent);
  }

  platform::Surface* target_ = nullptr;
};

// The plain picture three ways: DrawGraph, an axis-aligned quad and an
// unturned rotation at scale 1; partly outside the draw area too.
TEST_F(TransformedGraphsTest, AxisAlignedAndUnturnedDrawsGiveThePlainPicture) {
  for (int bits : {16, 32}) {
    StartAt(bits);
    const int w = 7, h = 5;
    int g = Graph(w, h);
    for (auto [x, y] : {std::pair{10, 12}, std::pair{-3, -2}, std::pair{60, 45}}) {
      Clear();
      ASSERT_EQ(G_DDraw_DrawGraph(x, y, PieceOf(g), 0), 0);
      auto plain = Frame();
      Clear();
      ASSERT_EQ(Modi(g, x, y, w, h), 0);
      EXPECT_EQ(Frame(), plain) << bits << " bits, quad at " << x << "," << y;
      Clear();
      ASSERT_EQ(G_DDraw_DrawRotaGraph(x + (w >> 1), y + (h >> 1), 1.0, 0.0, GetGraphRecord(g), 0, 0), 0);
      EXPECT_EQ(Frame(), plain) << bits << " bits, rotation at " << x << "," << y;
    }
    EngineShutdown();
  }
}

// Swapped corners mirror the picture one column right; the turn flag draws
// that same free quad and returns its result.
TEST_F(TransformedGraphsTest, MirroredFormsLandOneColumnRight) {
  StartAt(16);
  const int w = 6, h = 4;
  int g = Graph(w, h);
  ASSERT_EQ(Modi(g, 20, 10, w, h, true), 0);
  BmpData* piece = GetBmpData(PieceOf(g));
  for (int y = 0; y < h; ++y) {
    EXPECT_EQ(Pixel(target_, 20, 10 + y), 0u);
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(Pixel(target_, 21 + x, 10 + y),
                Pixel(RecordOf(g)->surface, piece->surfaceX + w - 1 - x, piece->surfaceY + y));
    }
  }
  auto quad = Frame();
  Clear();
  ASSERT_EQ(G_DDraw_DrawRotaGraph(20 + (w >> 1), 10 + (h >> 1), 1.0, 0.0, GetGraphRecord(g), 0, 1), 0);
  EXPECT_EQ(Frame(), quad);
  DirectDraw().direct3DTarget = 1;
  EXPECT_EQ(G_DDraw_DrawRotaGraph(20, 10, 1.0, 0.0, GetGraphRecord(g), 0, 1), -1);
  DirectDraw().direct3DTarget = 0;
}

TEST_F(TransformedGraphsTest, FloatCornersAreTruncatedAndUnrepresentableOnesRefused) {
  StartAt(16);
  const int w = 4, h = 3;
  int g = Graph(w, h);
  GraphRecord* r = GetGraphRecord(g);
  Modi(g, 0, 2, w, h);
  auto wanted = Frame();
  Clear();
  ASSERT_EQ(G_DDraw_DrawModiGraphFloat(-0.7f, 2.9f, 4.2f, 2.5f, 0.9f, 5.99f, 4.0f, 5.0f, r, 0), 0);
  EXPECT_EQ(Frame(), wanted);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -inf, 3e9f, -3e9f, 2147483648.0f}) {
    EXPECT_EQ(G_DDraw_DrawModiGraphFloat(0, 0, 4, 0, bad, 3, 4, 3, r, 0), -1) << bad;
  }
}

// Boxes that miss the draw area, absurd scales and angles draw nothing and
// answer 0 before anything is locked; corners far outside the 14.18 range
// draw their visible part without walking rows outside the area.
TEST_F(TransformedGraphsTest, FarBoxesAndAbsurdScalesDrawNothingAndLockNothing) {
  StartAt(32);
  int g = Graph(8, 8);
  GraphRecord* r = GetGraphRecord(g);
  platform::fault::inject("surface.lock", Mode::Always, 0);  // a lock would end the program
  EXPECT_EQ(G_DDraw_DrawRotaGraph(5000, 5000, 1.0, 0.5, r, 0, 0), 0);
  EXPECT_EQ(G_DDraw_DrawModiGraph(-100, -100, -90, -100, -100, -90, -90, -90, r, 0), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double scale : {0.0, nan, 1e-9, 1e300, -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(G_DDraw_DrawRotaGraph(30, 20, scale, 0.3, r, 0, 0), 0) << scale;
    EXPECT_EQ(G_DDraw_DrawRotaGraph(30, 20, scale, 0.3, r, 0, 1), 0) << scale;
  }
  EXPECT_EQ(G_DDraw_DrawRotaGraph(30, 20, 1.0, nan, r, 0, 0), 0);
  platform::fault::clearAll();
  EXPECT_EQ(Frame(), std::vector<uint32_t>(64 * 48, Pixel(target_, 0, 0)));

  // A huge scale that still fits: every pixel of the area shows the centre texel.
  ASSERT_EQ(G_DDraw_DrawRotaGraph(30, 20, 1e9, 0.3, r, 0, 0), 0);
  EXPECT_EQ(Frame(), std::vector<uint32_t>(64 * 48, Pixel(RecordOf(g)->surface, GetBmpData(PieceOf(g))->surfaceX + 4,
                                                          GetBmpData(PieceOf(g))->surfaceY + 4)));
  // A quad whose corners lie far outside the fixed-point range is walked
  // without overflow; its gradients are too fine to step, so the area shows
  // the anchors' texels or nothing.
  Clear();
  ASSERT_EQ(G_DDraw_DrawModiGraph(-2000000000, -2000000000, 2000000000, -2000000000, -2000000000, 2000000000,
                                  2000000000, 2000000000, r, 0),
            0);
  EXPECT_EQ(Pixel(target_, 0, 0),
            Pixel(RecordOf(g)->surface, GetBmpData(PieceOf(g))->surfaceX, GetBmpData(PieceOf(g))->surfaceY));
}

TEST_F(TransformedGraphsTest, RefusalsAnswerMinusOne) {
  StartAt(16);
  int g = Graph(2, 2);
  GraphRecord broken = *GetGraphRecord(g);
  broken.subHandles[0] = -1;
  EXPECT_EQ(G_DDraw_DrawModiGraph(0, 0, 2, 0, 0, 2, 2, 2, &broken, 0), -1);
  EXPECT_EQ(G_DDraw_DrawRotaGraph(5, 5, 1.0, 0.0, &broken, 0, 0), -1);
  EXPECT_EQ(G_DDraw_DrawModiGraph(0, 0, 2, 0, 0, 2, 2, 2, nullptr, 0), -1);
  DirectDraw().direct3DTarget = 1;
  EXPECT_EQ(G_DDraw_DrawModiGraph(0, 0, 2, 0, 0, 2, 2, 2, GetGraphRecord(g), 0), -1);
  DirectDraw().direct3DTarget = 0;
  // A piece reaching past its surface.
  GetBmpData(PieceOf(g))->width = 60000;
  EXPECT_EQ(G_DDraw_DrawRotaGraph(5, 5, 1.0, 0.0, GetGraphRecord(g), 0, 0), -1);
  GetBmpData(PieceOf(g))->width = 2;
  EngineShutdown();
  EXPECT_EQ(G_DDraw_DrawModiGraph(0, 0, 2, 0, 0, 2, 2, 2, GetGraphRecord(g), 0), -1);
}

// Through the table's slots, every blend mode with an alpha plane and a key,
// the picture partly outside the draw area: each pixel is what the rules
// give its texel over the pixel that was there, the others are untouched.
// The quad's two triangles share a diagonal; with a plane the blends read
// the background as it was before the quad, so visiting it twice changes
// nothing.
TEST_F(TransformedGraphsTest, BlendedDrawsFollowTheRulesAtEveryPixel) {
  testsupport::PixelSource src(1214);
  for (int bits : {16, 32}) {
    StartAt(bits);
    const DrawOpTable& ops = DrawOps(kDrawOpHalfDirectDraw);
    const PixelLayout layout = bits == 32 ? PixelLayout::Rgb888 : PixelLayout::Rgb565;
    const transformref::Screen screen = transformref::ScreenOf(layout);
    const int w = 6, h = 5;
    int g = CreateGraphHandle(w, h, 0, 1);
    GraphRecord* r = GetGraphRecord(g);
    SurfaceRecord* record = RecordOf(g);
    BmpData* piece = GetBmpData(PieceOf(g));
    record->colorKey = 0xFF00FF;
    const uint32_t key = bits == 32 ? 0x00FF00FFu : 0xF81Fu;
    auto texel = [&](int tu, int tv) { return Pixel(record->surface, piece->surfaceX + tu, piece->surfaceY + tv); };
    auto alpha = [&](int tu, int tv) {
      return static_cast<int>(record->alphaBuffer[(piece->surfaceY + tv) * record->alphaPitch + piece->surfaceX + tu]);
    };
    SetDrawClipRect(2, 1, 40, 30);
    int changed = 0;
    for (int trial = 0; trial < 24; ++trial) {
      for (int tv = 0; tv < h; ++tv) {
        for (int tu = 0; tu < w; ++tu) {
          SetPixel(record->surface, piece->surfaceX + tu, piece->surfaceY + tv, src.Next(bits == 32 ? 24 : 16));
          record->alphaBuffer[(piece->surfaceY + tv) * record->alphaPitch + piece->surfaceX + tu] = src.NextAlpha();
        }
      }
      SetPixel(record->surface, piece->surfaceX + 1, piece->surfaceY + 2, key);
      const int mode = trial % 6, p = trial % 4 == 0 ? 255 : src.ParamIn(0);
      const uint32_t m = trial % 3 == 0 ? 0xFFFFFFFFu : src.Next(24);
      const bool quad = trial % 2 == 1 && mode != BlendNone;  // BlendNone reads in place: the diagonal twice
      SetBlendMode(mode, p);
      State().modulateColor = m;
      std::vector<uint32_t> before(64 * 48);
      for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
          before[static_cast<size_t>(y * 64 + x)] = src.Next(bits);
          SetPixel(target_, x, y, before[static_cast<size_t>(y * 64 + x)]);
        }
      }
      const int X = 0, Y = 27;  // cut by the area's left and bottom edges
      int result = quad ? ops.DrawModiGraph(X, Y, X + w, Y, X, Y + h, X + w, Y + h, r, 1, nullptr)
                        : ops.DrawRotaGraph(X + (w >> 1), Y + (h >> 1), 1.0, 0.0, r, 1, 0);
      ASSERT_EQ(result, 0);
      transformref::State st{mode, p, m, 0, 1, key, quad ? TransformWalker::Triangle : TransformWalker::Rotate};
      for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
          uint32_t d = before[static_cast<size_t>(y * 64 + x)] & (bits == 32 ? 0xFFFFFFFFu : 0xFFFFu);
          uint32_t want = d;
          const int tu = x - X, tv = y - Y;
          if (x >= 2 && x < 40 && y >= 1 && y < 30 && tu >= 0 && tu < w && tv >= 0 && tv < h) {
            want = transformref::Pixel(screen, st, texel(tu, tv), d, alpha(tu, tv)).value_or(d);
          }
          changed += want != d;
          ASSERT_EQ(Pixel(target_, x, y), want)
              << bits << " bits, mode " << mode << " p " << p << std::hex << " m " << m << std::dec
              << (quad ? " quad" : " rotated") << " pixel " << x << "," << y;
        }
      }
    }
    EXPECT_GT(changed, 100) << bits;
    State().modulateColor = kModulateNone;
    EngineShutdown();
  }
}

// The background is read in place, work surface 1 untouched.  Where a blend
// must see the background as it was (a video-memory target), a quad's
// shared diagonal is blended once; on a system-memory target without a
// plane the second triangle blends over the first, as it always has.
TEST_F(TransformedGraphsTest, BlendsReadTheBackgroundInPlaceAndTheDiagonalAsItWas) {
  StartAt(32);
  DirectDrawState& s = DirectDraw();
  const int w = 6, h = 5, X = 3, Y = 2;
  int g = Graph(w, h);
  RecordOf(g)->settings.systemMemory = 0;
  BmpData* piece = GetBmpData(PieceOf(g));
  SetBlendMode(BlendAdd, 100);
  const transformref::Screen screen = transformref::ScreenOf(PixelLayout::Rgb888);
  const transformref::State st{BlendAdd, 100, kModulateNone, 0, 0, 0, TransformWalker::Triangle};
  for (int inVideo : {0x4000, 0}) {
    State().targetInVideoMemory = inVideo;
    for (bool quad : {false, true}) {
      target_->fill(nullptr, 0x00302010);
      s.work1->fill(nullptr, 0x00ABCDEF);
      s.work2->fill(nullptr, 0x00ABCDEF);
      ASSERT_EQ(
          quad ? Modi(g, X, Y, w, h) : G_DDraw_DrawRotaGraph(X + w / 2, Y + h / 2, 1.0, 0.0, GetGraphRecord(g), 0, 0),
          0);
      EXPECT_EQ(Pixel(s.work1, 0, 0), 0x00ABCDEFu);
      EXPECT_EQ(Pixel(s.work2, 0, 0), 0x00ABCDEFu);  // the piece lies on its own surface
      int twice = 0;
      for (int tv = 0; tv < h; ++tv) {
        for (int tu = 0; tu < w; ++tu) {
          uint32_t texel = Pixel(RecordOf(g)->surface, piece->surfaceX + tu, piece->surfaceY + tv);
          uint32_t once = *transformref::Pixel(screen, st, texel, 0x00302010, -1);
          uint32_t got = Pixel(target_, X + tu, Y + tv);
          if (got != once) {
            EXPECT_TRUE(quad && inVideo == 0) << tu << "," << tv;
            EXPECT_EQ(got, *transformref::Pixel(screen, st, texel, once, -1)) << tu << "," << tv;
            ++twice;
          }
        }
      }
      if (quad && inVideo == 0) {
        EXPECT_GT(twice, 0);
      }
    }
  }
}

// Random quads, folded and crossed ones too, on a video-memory target: at
// every pixel the blend sees the background as it was before the quad, as
// the two triangles drawn over a snapshot of it give.
TEST_F(TransformedGraphsTest, QuadsBlendOverTheBackgroundAsItWasBefore) {
  testsupport::PixelSource src(1216);
  StartAt(16);
  State().targetInVideoMemory = 0x4000;
  const int w = 7, h = 5;
  int g = Graph(w, h);
  GraphRecord* r = GetGraphRecord(g);
  BmpData* piece = GetBmpData(PieceOf(g));
  platform::Surface* texels = RecordOf(g)->surface;
  const ptrdiff_t pitch = target_->rowPointer(1) - target_->rowPointer(0);
  const ptrdiff_t texelPitch = texels->rowPointer(1) - texels->rowPointer(0);
  for (int trial = 0; trial < 60; ++trial) {
    SetBlendMode(trial % 2 == 0 ? BlendAlpha : BlendSub, 1 + static_cast<int>(src.Below(254)));
    int c[8];
    for (int i = 0; i < 8; ++i) c[i] = static_cast<int>(src.Below(i % 2 == 0 ? 74 : 58)) - 5;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) SetPixel(target_, x, y, src.Next(16));
    }
    const std::vector<uint32_t> before = Frame();
    const std::vector<uint8_t> snapshot(target_->rowPointer(0), target_->rowPointer(0) + pitch * 48);
    const RasterVertex first[3] = {{c[0], c[1], 0, 0}, {c[2], c[3], w, 0}, {c[4], c[5], 0, h}};
    const RasterVertex second[3] = {{c[2], c[3], w, 0}, {c[4], c[5], 0, h}, {c[6], c[7], w, h}};
    for (const RasterVertex* triangle : {first, second}) {
      G_DDraw_RasterTriangle(triangle, r, 0, target_->rowPointer(0), static_cast<int>(pitch),
                             texels->rowPointer(piece->surfaceY) + piece->surfaceX * 2, static_cast<int>(texelPitch),
                             snapshot.data(), static_cast<int>(pitch), 0);
    }
    const std::vector<uint32_t> want = Frame();
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) SetPixel(target_, x, y, before[static_cast<size_t>(y * 64 + x)]);
    }
    ASSERT_EQ(G_DDraw_DrawModiGraph(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], r, 0), 0);
    ASSERT_EQ(Frame(), want) << "trial " << trial;
  }
}

// A graph turned onto its own surface under its own picture reads its texels
// through a copy in work surface 2: the pixels are those of the same draw
// from a second graph with the same texels.
TEST_F(TransformedGraphsTest, AGraphDrawnOntoItselfReadsItsTexelsThroughACopy) {
  StartAt(16);
  SetBlendMode(BlendAlpha, 128);
  int g = Graph(6, 6), twin = Graph(6, 6), source = Graph(6, 6);
  for (int graph : {g, twin, source}) RecordOf(graph)->settings.systemMemory = 0;
  auto texels = [&](int graph) {
    std::vector<uint32_t> out;
    BmpData* piece = GetBmpData(PieceOf(graph));
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x)
        out.push_back(Pixel(RecordOf(graph)->surface, piece->surfaceX + x, piece->surfaceY + y));
    }
    return out;
  };
  ASSERT_EQ(SetDrawTarget(twin), 0);
  ASSERT_EQ(G_DDraw_DrawRotaGraph(3, 3, 1.0, 0.5, GetGraphRecord(source), 0, 0), 0);
  ASSERT_EQ(SetDrawTarget(g), 0);
  ASSERT_EQ(G_DDraw_DrawRotaGraph(3, 3, 1.0, 0.5, GetGraphRecord(g), 0, 0), 0);
  EXPECT_NE(texels(g), texels(source));
  EXPECT_EQ(texels(g), texels(twin));
}

// Each lock that fails ends the program with its own message.
TEST_F(TransformedGraphsTest, LockFailuresEndTheProgramNamingTheSurface) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EnableLog();
  StartAt(16);
  int g = Graph(2, 2);
  GraphRecord* r = GetGraphRecord(g);
  SetBlendMode(BlendAlpha, 128);
  State().targetInVideoMemory = 0x4000;
  RecordOf(g)->settings.systemMemory = 1;
  DirectDraw().surfaceCopyMethod = kCopyByBltFast;  // copies that take no locks
  // The destination and the piece's surface; the background is read in
  // place, so work surface 1 is never locked.
  ExpectEachLockFailureLogs([&] { G_DDraw_DrawModiGraph(0, 0, 2, 0, 0, 2, 2, 2, r, 0); },
                            {"転送先サーフェスのロックに失敗しました in G_DDraw_DrawModiGraph ",
                             "転送元サーフェス１のロックに失敗しました in G_DDraw_DrawModiGraph "});
  ExpectEachLockFailureLogs([&] { G_DDraw_DrawRotaGraph(5, 5, 1.0, 0.0, r, 0, 0); },
                            {"転送先サーフェスのロックに失敗しました in G_DDraw_DrawRotaGraph ",
                             "転送元サーフェス１のロックに失敗しました in G_DDraw_DrawRotaGraph "});
}

}  // namespace
