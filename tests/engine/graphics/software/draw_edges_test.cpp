// Every drawing call of the DirectDraw half at the edges of the blend
// strength (0 leaves the target, 1 and 254 blend, 255 is the colour), the
// image calls also at those of a graph's alpha plane, and every call at the
// edges of its clip box: the draw area's, a clip given to the image calls,
// and the desktop's where the front screen's window hangs off it, each call
// reaching the box's last (first) column and row and nothing past them, nor
// past the surface.
#include <cstdint>
#include <string_view>

#include "../ddraw/ddraw_fixture.h"
#include "../draw_edge_cases.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "platform/window.h"
#include "support/box_edges.h"
#include "support/guarded_surface.h"

namespace {

using testsupport::Corner;

DrawScreenState& State() { return GraphicsManager().drawScreen; }

// A green colour over a dark grey ground: each channel shows its own term.
constexpr uint32_t kGround = 0x404040, kColour = 0x00FF00;
constexpr uint32_t kGround16 = 0x4208, kColour16 = 0x07E0;

class DrawEdgesTest : public DirectDrawTest {
 protected:
  static const DrawOpTable& Ops() { return DrawOps(kDrawOpHalfDirectDraw); }
  // A graph of the colour all over.
  static GraphRecord* SolidGraph() {
    const int graph = CreateGraphHandle(drawedges::kGraphSize, drawedges::kGraphSize, 0, 0);
    EXPECT_EQ(FillGraphSolid(graph, 0, 255, 0, 255), 0);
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
    GetClientScreenRect(&client);
    ASSERT_EQ(client.left, left);
    ASSERT_EQ(client.top, top);
    SetDrawTarget(kFrontScreen);
    ASSERT_EQ(State().windowOffset.left, left);
    ASSERT_EQ(State().windowOffset.top, top);
    State().drawArea = area;
  }
};

// The alpha gate's edges through every blending call: p = 0 draws nothing,
// p = 255 the colour itself, p = 1 and p = 254 blend by the call's rule
// (the table rules (c x p >> 8) + (d x q >> 8), q = 255 - p, or 256 - p for
// a graph; the single pixel's d + ((c - d) x p >> 8)).
TEST_F(DrawEdgesTest, EveryBlendingCallBlendsAtOneAnd254AndNotAtTheEnds) {
  Start(320, 240, 32, 1, 320, 240, 32);
  SetDrawTarget(kBackScreen);
  DirectDraw().fastBlend = 0;
  GraphRecord* graph = SolidGraph();
  platform::Surface* back = GetBackSurface();
  struct Strength {
    int p;
    uint32_t table, single;
  } strengths[] = {
      {0, kGround, kGround},
      {1, 0x3F3F3F, 0x3F403F},
      {254, 0x00FD00, 0x00FD00},
      {255, kColour, kColour},
  };
  for (const drawedges::Call& call : drawedges::AlphaCalls()) {
    for (const Strength& s : strengths) {
      SetBlendMode(BlendAlpha, s.p);
      back->fill(nullptr, kGround);
      call.draw(Ops(), 100, 100, static_cast<int>(kColour), graph);
      const bool single = std::string_view(call.name) == "pixel";
      EXPECT_EQ(Pixel(back, 100, 100), single ? s.single : s.table) << call.name << " at " << s.p;
    }
  }
}

// A graph's alpha plane at its edges through every image call: 0 leaves
// the target, 255 gives the texel, 1 and 254 blend: the transforms by the
// exact d + ((c - d) x a >> 8) per channel, the blitter by the wrap-around
// lerp, whose channels each see the destination's bits of the channel
// below before they are cut (red stays at 0x40 at 1).
TEST_F(DrawEdgesTest, EveryImageCallBlendsByTheAlphaPlaneAtOneAnd254AndNotAtTheEnds) {
  Start(320, 240, 32, 1, 320, 240, 32);
  SetDrawTarget(kBackScreen);
  SetBlendMode(BlendNone, 0);
  const int handle = CreateGraphHandle(drawedges::kGraphSize, drawedges::kGraphSize, 0, 1);
  platform::Surface* back = GetBackSurface();
  struct Plane {
    int a;
    uint32_t transformed, blitted;
  } planes[] = {
      {0, kGround, kGround},
      {1, 0x3F403F, 0x40403F},
      {254, 0x00FD00, 0x00FD00},
      {255, kColour, kColour},
  };
  for (const Plane& plane : planes) {
    ASSERT_EQ(FillGraphSolid(handle, 0, 255, 0, plane.a), 0);
    for (const drawedges::Call& call : drawedges::AlphaCalls()) {
      if (!call.image) continue;
      back->fill(nullptr, kGround);
      call.draw(Ops(), 100, 100, 0, GetGraphRecord(handle));
      const bool blitted = std::string_view(call.name) == "graph";
      EXPECT_EQ(Pixel(back, 100, 100), blitted ? plane.blitted : plane.transformed) << call.name << " at " << plane.a;
    }
  }
}

// Each call centred on a corner of the draw area reaches its edge column
// and row and leaves everything outside it, plain and blended.
TEST_F(DrawEdgesTest, EveryCallKeepsToTheDrawAreasEdges) {
  Start(320, 240, 32, 1, 320, 240, 32);
  SetDrawTarget(kBackScreen);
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
        testsupport::ExpectKeptToTheBox(area, corner, 320, 240,
                                        [&](int px, int py) { return Pixel(back, px, py) != kGround; });
      }
    }
  }
}

// The image calls given a clip box inside the draw area keep to its edges.
TEST_F(DrawEdgesTest, EveryClippedCallKeepsToItsClip) {
  Start(320, 240, 32, 1, 320, 240, 32);
  SetDrawTarget(kBackScreen);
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
        testsupport::ExpectKeptToTheBox(clip, corner, 320, 240,
                                        [&](int px, int py) { return Pixel(back, px, py) != kGround; });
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
    Start(100, 60, bits, 1, 320, 240, bits);
    GraphRecord* graph = SolidGraph();
    platform::Surface* primary = GetPrimarySurface();
    testsupport::GuardedSurface guard(primary);
    ASSERT_TRUE(guard.Made());
    const uint32_t ground = bits == 16 ? kGround16 : kGround;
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
          testsupport::ExpectKeptToTheBox(at.shown, at.corner, 320, 240,
                                          [&](int px, int py) { return Pixel(primary, px, py) != ground; });
          ASSERT_TRUE(guard.Intact());
        }
      }
    }
    EngineShutdown();
  }
}

}  // namespace
