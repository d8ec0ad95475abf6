// Every drawing call of the Direct3D half at the edges of the blend
// strength (0 leaves the target, 1 and 254 blend, 255 is the colour), the
// image calls also at those of a graph's alpha plane, and every call at the
// edges of its clip box: the draw area's, a clip given to the image calls,
// and the desktop's where the front screen's window hangs off it, each call
// reaching the box's last (first) column and row and nothing past them, nor
// past the surface.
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

// The device's rule Div255Nearest(c x a + d x (255 - a)) through every
// blending call: a = 0 leaves the ground, 255 gives the colour, 1 and 254
// blend.
TEST_F(DrawEdgesTest, EveryBlendingCallBlendsAtOneAnd254AndNotAtTheEnds) {
  Start(320, 240, 32);
  GraphRecord* graph = SolidGraph();
  platform::Surface* back = GetBackSurface();
  const std::pair<int, uint32_t> strengths[] = {{0, kGround}, {1, 0x404140}, {254, 0x00FE00}, {255, kColour}};
  for (const drawedges::Call& call : drawedges::AlphaCalls()) {
    for (auto [p, want] : strengths) {
      SetBlendMode(BlendAlpha, p);
      back->fill(nullptr, kGround);
      call.draw(Ops(), 100, 100, static_cast<int>(kColour), graph);
      EndD3DScene();
      EXPECT_EQ(Pixel(back, 100, 100) & 0xFFFFFF, want) << call.name << " at " << p;
    }
  }
}

// A graph's alpha plane at its edges through every image call: 0 leaves
// the target, 255 gives the texel, 1 and 254 blend by the device's rule.
TEST_F(DrawEdgesTest, EveryImageCallBlendsByTheAlphaPlaneAtOneAnd254AndNotAtTheEnds) {
  Start(320, 240, 32);
  SetBlendMode(BlendNone, 0);
  platform::Surface* back = GetBackSurface();
  const std::pair<int, uint32_t> planes[] = {{0, kGround}, {1, 0x404140}, {254, 0x00FE00}, {255, kColour}};
  for (auto [a, want] : planes) {
    GraphImage image = Picture(
        drawedges::kGraphSize, drawedges::kGraphSize,
        [a = static_cast<uint32_t>(a)](int, int) { return a << 24 | kColour; }, true);
    GraphRecord* graph = GetGraphRecord(GraphOf(image, true));
    FreeGraphImagePixels(&image);
    for (const drawedges::Call& call : drawedges::AlphaCalls()) {
      if (!call.image) continue;
      back->fill(nullptr, kGround);
      call.draw(Ops(), 100, 100, 0, graph);
      EndD3DScene();
      EXPECT_EQ(Pixel(back, 100, 100) & 0xFFFFFF, want) << call.name << " at " << a;
    }
  }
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
