// Every drawing call of the Direct3D half in every blend mode at the
// strengths that tell its blend factors apart, the
// image calls also at those of a graph's alpha plane, and every call at the
// edges of its clip box: the draw area's, a clip given to the image calls,
// and the desktop's where the front screen's window hangs off it, each call
// reaching the box's last (first) column and row and nothing past them, nor
// past the surface.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "../draw_edge_cases.h"
#include "d3d_fixture.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/system/main_window_state.h"
#include "platform/window.h"
#include "support/box_edges.h"
#include "support/guarded_surface.h"

namespace {

using testsupport::Corner;

// A green colour over a dark grey ground: each channel shows its own term.
constexpr uint32_t kGround = 0x404040, kColour = 0x00FF00;
constexpr uint32_t kGround16 = 0x4208, kColour16 = 0x07E0;

class DrawEdgesTest : public Direct3DTest {
 protected:
  static const DrawOpTable& Ops() { return DrawOps(kDrawOpHalfDirect3D); }
  // Starts in a window of this size and depth on a 320 x 240 desktop.
  void StartOnSmallDesktop(int width, int height, int bits) {
    host().setDesktop(platform::DesktopInfo{320, 240, bits, 60});
    SetScreenMode(width, height, bits, 0);
    ChangeWindowMode(1);
    ASSERT_EQ(EngineStartup(), 0);
    ASSERT_EQ(GraphicsManager().direct3DUsable, 1);
  }
  // A graph of the colour all over.
  static GraphRecord* SolidGraph() {
    GraphImage image = Picture(drawedges::kGraphSize, drawedges::kGraphSize, [](int, int) { return kColour; });
    const int graph = GraphOf(image);
    FreeGraphImagePixels(&image);
    return GetGraphRecord(graph);
  }
  // Moves the window so that its client area's top-left corner lies at
  // (left, top) of the desktop, and draws on its front screen over the
  // whole client area, as a draw area set before the window moved does.
  static void FrontScreenAt(int left, int top, const Rect& area) {
    WindowHandle w = MainWindow().mainWindow;
    Rect window, client;
    platform::getWindowRect(w, window);
    GetClientScreenRect(&client);
    platform::setWindowPos(w, window.left + left - client.left, window.top + top - client.top, 0, 0,
                           platform::swp::NoSize);
    PumpWindowMessages();
    SetDrawTarget(kFrontScreen);
    DrawScreenState* s = GetDrawScreenState();
    ASSERT_EQ(s->windowOffset.left, left);
    ASSERT_EQ(s->windowOffset.top, top);
    s->drawArea = area;
    ASSERT_EQ(G_D3D_SetDrawClipRect(&area), 0);
  }
};

// The device's blend of colour c over ground d by the factors of `mode`
// at alpha a, per channel min(255, (c x fc + d x fd + 127) / 255): alpha
// (a, 255 - a), add (a, 255), subtract (255 - d, 0), multiply (0, c);
// BlendNone does not blend.
uint32_t DeviceChannel(int mode, uint32_t a, uint32_t c, uint32_t d) {
  auto blend = [](uint32_t c, uint32_t fc, uint32_t d, uint32_t fd) {
    return std::min(255u, (c * fc + d * fd + 127) / 255);
  };
  switch (mode) {
    case BlendAlpha:
      return blend(c, a, d, 255 - a);
    case BlendAdd:
      return blend(c, a, d, 255);
    case BlendSub:
      return blend(c, 255 - d, d, 0);
    case BlendMul:
      return blend(c, 0, d, c);
    default:
      return c;
  }
}

uint32_t DevicePixel(int mode, int a, uint32_t c, uint32_t d) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    out |= DeviceChannel(mode, static_cast<uint32_t>(a), c >> shift & 0xFF, d >> shift & 0xFF) << shift;
  }
  return out;
}

// Every mode through every blending call at the strengths that tell its
// factors apart, the strength reaching the device as the colour's alpha:
// the green colour's term and the grey ground's are each seen in their own
// channels.
TEST_F(DrawEdgesTest, EveryBlendingCallWeighsColourAndGroundByItsModesFactors) {
  Start(320, 240, 32);
  GraphRecord* graph = SolidGraph();
  platform::Surface* back = GetBackSurface();
  for (int mode : drawedges::kBlendModes) {
    for (int p : drawedges::kStrengths) {
      for (const drawedges::Call& call : drawedges::AlphaCalls()) {
        SetBlendMode(mode, p);
        back->fill(nullptr, kGround);
        call.draw(Ops(), 100, 100, static_cast<int>(kColour), graph);
        EndD3DScene();
        EXPECT_EQ(Pixel(back, 100, 100) & 0xFFFFFF, DevicePixel(mode, p, kColour, kGround))
            << call.name << ", mode " << mode << " at " << p;
      }
    }
  }
}

// A graph's alpha plane at its edges through every image call, weighed by
// the strength: 0 leaves the target, 255 gives the texel, 1 and 254 blend
// by the device's rule, in BlendNone by the plane alone, in BlendAlpha and
// BlendAdd by the plane times the strength ((a x p + 127) / 255); a
// multiply takes neither.  Each mode is set from BlendNone, so that the
// texture's alpha is taken up under it.
TEST_F(DrawEdgesTest, EveryImageCallBlendsByTheAlphaPlaneAtOneAnd254AndNotAtTheEnds) {
  Start(320, 240, 32);
  platform::Surface* back = GetBackSurface();
  const std::pair<int, int> blends[] = {{BlendNone, 0}, {BlendAlpha, 128}, {BlendAdd, 128}, {BlendMul, 128}};
  for (int a : {0, 1, 254, 255}) {
    GraphImage image = Picture(
        drawedges::kGraphSize, drawedges::kGraphSize,
        [a = static_cast<uint32_t>(a)](int, int) { return a << 24 | kColour; }, true);
    GraphRecord* graph = GetGraphRecord(GraphOf(image, true));
    FreeGraphImagePixels(&image);
    for (auto [mode, p] : blends) {
      const int alpha = mode == BlendNone ? a : (a * p + 127) / 255;
      const uint32_t want = DevicePixel(mode == BlendNone ? BlendAlpha : mode, alpha, kColour, kGround);
      for (const drawedges::Call& call : drawedges::AlphaCalls()) {
        if (!call.image) continue;
        SetBlendMode(BlendNone, 0);
        SetBlendMode(mode, p);
        back->fill(nullptr, kGround);
        call.draw(Ops(), 100, 100, 0, graph);
        EndD3DScene();
        EXPECT_EQ(Pixel(back, 100, 100) & 0xFFFFFF, want) << call.name << " at " << a << ", mode " << mode;
      }
    }
  }
  SetBlendMode(BlendNone, 0);
}

// Each call centred on a corner of the draw area reaches its edge column
// and row and leaves everything outside it, plain and blended.  The rows of
// the filled curves stop one short of the area's right edge.
TEST_F(DrawEdgesTest, EveryCallKeepsToTheDrawAreasEdges) {
  Start(320, 240, 32);
  GraphRecord* graph = SolidGraph();
  const Rect area{40, 30, 200, 150};
  SetDrawClipRect(area.left, area.top, area.right, area.bottom);
  platform::Surface* back = GetBackSurface();
  for (Corner corner : {Corner::BottomRight, Corner::TopLeft}) {
    const int x = testsupport::CornerX(area, corner), y = testsupport::CornerY(area, corner);
    for (int blend : {BlendNone, BlendAlpha}) {
      SetBlendMode(blend, 128);
      for (const drawedges::Call& call : drawedges::EdgeCalls()) {
        SCOPED_TRACE(::testing::Message() << call.name << ", " << testsupport::NameOf(corner) << ", blend " << blend);
        back->fill(nullptr, kGround);
        call.draw(Ops(), x, y, static_cast<int>(kColour), graph);
        EndD3DScene();
        testsupport::ExpectKeptToTheBox(
            area, corner, 320, 240, [&](int px, int py) { return (Pixel(back, px, py) & 0xFFFFFF) != kGround; },
            call.filledCurve && corner == Corner::BottomRight ? 1 : 0);
      }
    }
  }
}

// The image calls given a clip box inside the draw area keep to its edges.
TEST_F(DrawEdgesTest, EveryClippedCallKeepsToItsClip) {
  Start(320, 240, 32);
  GraphRecord* graph = SolidGraph();
  const Rect clip{40, 30, 200, 150};
  platform::Surface* back = GetBackSurface();
  for (Corner corner : {Corner::BottomRight, Corner::TopLeft}) {
    const int x = testsupport::CornerX(clip, corner), y = testsupport::CornerY(clip, corner);
    for (int blend : {BlendNone, BlendAlpha}) {
      SetBlendMode(blend, 128);
      for (const drawedges::ClippedCall& call : drawedges::ClippedCalls()) {
        SCOPED_TRACE(::testing::Message() << call.name << ", " << testsupport::NameOf(corner) << ", blend " << blend);
        back->fill(nullptr, kGround);
        call.draw(Ops(), x, y, graph, &clip);
        EndD3DScene();
        testsupport::ExpectKeptToTheBox(clip, corner, 320, 240,
                                        [&](int px, int py) { return (Pixel(back, px, py) & 0xFFFFFF) != kGround; });
      }
    }
  }
}

// The front screen of a window hanging off the desktop's right and bottom
// edges, then off its left and top: every call, plain and blended, draws
// up to the desktop's edge column and row, and nothing past the surface
// (the guard rows around it stay as they were).
TEST_F(DrawEdgesTest, OnTheFrontScreenEveryCallKeepsToTheDesktop) {
  for (int bits : {16, 32}) {
    StartOnSmallDesktop(100, 60, bits);
    GraphRecord* graph = SolidGraph();
    platform::Surface* primary = GetPrimarySurface();
    testsupport::GuardedSurface guard(primary);
    ASSERT_TRUE(guard.Made());
    const uint32_t ground = bits == 16 ? kGround16 : kGround;
    const uint32_t colours = bits == 16 ? 0xFFFFu : 0xFFFFFFu;
    const int colour = static_cast<int>(bits == 16 ? kColour16 : kColour);
    struct Placing {
      Corner corner;
      int left, top;  // the client area's corner on the desktop
      Rect shown;     // the part of the desktop the client area covers
    } placings[] = {
        {Corner::BottomRight, 250, 200, {250, 200, 320, 240}},
        {Corner::TopLeft, -30, -20, {0, 0, 70, 40}},
    };
    for (const Placing& at : placings) {
      FrontScreenAt(at.left, at.top, Rect{0, 0, 100, 60});
      // The corner of the shown part, in draw-area coordinates.
      const int x = testsupport::CornerX(at.shown, at.corner) - at.left;
      const int y = testsupport::CornerY(at.shown, at.corner) - at.top;
      for (int blend : {BlendNone, BlendAlpha}) {
        SetBlendMode(blend, 128);
        for (const drawedges::Call& call : drawedges::EdgeCalls()) {
          SCOPED_TRACE(::testing::Message() << bits << " bits, " << call.name << ", " << testsupport::NameOf(at.corner)
                                            << ", blend " << blend);
          primary->fill(nullptr, ground);
          call.draw(Ops(), x, y, colour, graph);
          EndD3DScene();
          testsupport::ExpectKeptToTheBox(at.shown, at.corner, 320, 240,
                                          [&](int px, int py) { return (Pixel(primary, px, py) & colours) != ground; });
          ASSERT_TRUE(guard.Intact());
        }
      }
    }
    EngineShutdown();
  }
}

}  // namespace
