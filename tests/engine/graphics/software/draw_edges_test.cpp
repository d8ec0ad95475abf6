// Every drawing call of the DirectDraw half in every blend mode at the
// strengths that tell its rule's terms and gates apart, the
// image calls also at those of a graph's alpha plane, and every call at the
// edges of its clip box: the draw area's, a clip given to the image calls,
// and the desktop's where the front screen's window hangs off it, each call
// reaching the box's last (first) column and row and nothing past them, nor
// past the surface.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "../ddraw/ddraw_fixture.h"
#include "../ddraw/graph_pixels.h"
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

// How each kind of call weighs colour and ground: the table rules (shapes,
// and the stretched and turned graphs), the single pixel's exact rules, and
// the blitter's graph, which takes the table rules but weighs the ground of
// its alpha by 256 - p.
enum class Rules { Table, Exact, Graph };

Rules RulesOf(std::string_view call) {
  if (call == "pixel") return Rules::Exact;
  if (call == "graph") return Rules::Graph;
  return Rules::Table;
}

// Pixel value of colour c over ground d (8:8:8) in `mode` at strength p,
// the sixteen-level flag clear; p = 0 leaves the ground and, in BlendAlpha,
// p = 255 gives the colour.  Per channel, with the term t = c x p >> 8:
//  - alpha: t + (d x q >> 8), q = 255 - p (256 - p for a graph); exactly
//    (d x q + c x p) >> 8;
//  - add: d + t held to 255, the table rules adding green and red without
//    their lowest bits, which take the OR of both and the carry out of the
//    channel below; exactly (c x p + d x 256) >> 8 held to 255;
//  - subtract: d - t held to 0, the table rules taking t without the lowest
//    bits of green and red; exactly (d x 256 - c x p) >> 8 held to 0;
//  - multiply: d x c / 255.
uint32_t PixelOf(Rules rules, int mode, int p, uint32_t c, uint32_t d) {
  const auto up = static_cast<uint32_t>(p);
  if (mode == BlendNone || (mode == BlendAlpha && p == 255)) return c;
  if (p == 0 && mode != BlendMul) return d;
  const bool exact = rules == Rules::Exact;
  uint32_t out = 0, carry = 0;
  for (int shift : {0, 8, 16}) {
    const uint32_t cc = c >> shift & 0xFF, dc = d >> shift & 0xFF, t = cc * up >> 8;
    const uint32_t low = shift == 0 || exact ? 0u : 1u;  // the lowest bit the table rules set apart
    uint32_t v = 0;
    switch (mode) {
      case BlendAlpha:
        v = exact ? (dc * (255 - up) + cc * up) >> 8 : t + (dc * ((rules == Rules::Graph ? 256 : 255) - up) >> 8);
        break;
      case BlendAdd: {
        const uint32_t sum = exact ? (cc * up + dc * 256) >> 8 : (dc & ~low) + (t & ~low) + carry;
        carry = sum > 255 ? 1 : 0;
        v = sum > 255 ? 255 : sum | ((dc | t) & low);
        break;
      }
      case BlendSub:
        if (exact) {
          v = dc * 256 >= cc * up ? (dc * 256 - cc * up) >> 8 : 0;
        } else {
          v = dc >= (t & ~low) ? dc - (t & ~low) : 0;
        }
        break;
      default:
        v = dc * cc / 255;
    }
    out |= v << shift;
  }
  return out;
}

// Every mode through every blending call, at the strengths that tell its
// terms apart (the green colour's term and the grey ground's are each seen
// in their own channels): the alpha, add and subtract gates (p = 0 draws
// nothing; with the sixteen-level flag p up to 14 draws nothing and 15
// draws), the alpha ends (255 is the colour), and the rule's weights.
TEST_F(DrawEdgesTest, EveryBlendingCallWeighsColourAndGroundAsItsModeSays) {
  Start(320, 240, 32, 1, 320, 240, 32);
  SetDrawTarget(kBackScreen);
  GraphRecord* graph = SolidGraph();
  platform::Surface* back = GetBackSurface();
  // The ground's lowest bits set: a rule that halves the ground loses them.
  constexpr uint32_t kOddGround = 0x414141;
  for (int fast : {0, 1}) {
    SetFastBlendFlag(fast);
    for (int mode : drawedges::kBlendModes) {
      for (int p : drawedges::kStrengths) {
        for (const drawedges::Call& call : drawedges::AlphaCalls()) {
          SCOPED_TRACE(::testing::Message() << call.name << ", mode " << mode << " at " << p << ", fast " << fast);
          SetBlendMode(mode, p);
          back->fill(nullptr, kOddGround);
          call.draw(Ops(), 100, 100, static_cast<int>(kColour), graph);
          const uint32_t got = Pixel(back, 100, 100);
          // The triangle's spans draw nothing in a multiply.
          const bool none = mode == BlendMul && std::string_view(call.name) == "triangle";
          const uint32_t want = none ? kOddGround : PixelOf(RulesOf(call.name), mode, p, kColour, kOddGround);
          const bool gated = mode == BlendAlpha || mode == BlendAdd || mode == BlendSub;
          if (fast == 0 || !gated || (mode == BlendAlpha && p == 255)) {
            EXPECT_EQ(got, want);
          } else if (p <= 14) {
            EXPECT_EQ(got, kOddGround);
          } else {
            // Sixteen levels of the strength: blended, by its own arithmetic.
            EXPECT_NE(got, kOddGround);
          }
        }
      }
    }
  }
  SetFastBlendFlag(0);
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

// A graph of texels each of its own colour (black, the colour key, along a
// diagonal) drawn on the front screen of a window hanging off each side of
// the desktop and off each corner, across the desktop's edges there: the
// part on the desktop shows what the same draw shows on the back screen,
// plainly copied, keyed and blended, at 16 and 32 bits, and nothing else
// changes.  A plain copy cut on one side only, or on the left or top, once
// showed nothing, or texels from the graph's left edge.
TEST_F(DrawEdgesTest, OnTheFrontScreenAGraphCutAtEachSideOfTheDesktopShowsItsOwnTexels) {
  constexpr int kWidth = 30, kHeight = 20, kDesktopWidth = 320, kDesktopHeight = 240;
  const Rect client{0, 0, 100, 60};
  for (int bits : {16, 32}) {
    Start(client.right, client.bottom, bits, 1, kDesktopWidth, kDesktopHeight, bits);
    std::vector<uint32_t> texels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const auto u = static_cast<uint32_t>(x), v = static_cast<uint32_t>(y);
        texels.push_back(x == y ? 0 : bits == 16 ? (u << 11 | v << 5 | 0x10) : (u * 8 << 16 | v * 12 << 8 | 0x99));
      }
    }
    const int handle = testsupport::Graph(kWidth, kHeight, texels);
    GraphRecord* graph = GetGraphRecord(handle);
    platform::Surface* primary = GetPrimarySurface();
    platform::Surface* back = GetBackSurface();
    testsupport::GuardedSurface guard(primary);
    ASSERT_TRUE(guard.Made());
    const uint32_t ground = bits == 16 ? kGround16 : kGround;
    struct Placing {
      const char* side;
      int left, top;  // the client area's corner on the desktop
    } placings[] = {
        {"left", -30, 90},      {"right", 250, 90},      {"top", 110, -20},         {"bottom", 110, 200},
        {"top left", -30, -20}, {"top right", 250, -20}, {"bottom left", -30, 200}, {"bottom right", 250, 200},
    };
    struct Style {
      int blend, p, transparent;
    } styles[] = {{BlendNone, 0, 0}, {BlendNone, 0, 1}, {BlendAlpha, 128, 0}, {BlendAdd, 200, 1}};
    for (const Placing& at : placings) {
      // The graph straddles the desktop's edge wherever the window hangs off
      // it, 12 texels across (8 down) lying off the desktop.
      auto across = [](int from, int size, int desktop, int graph, int off) {
        return from < 0 ? -from - off : from + size > desktop ? desktop - from - (graph - off) : (size - graph) / 2;
      };
      const int x = across(at.left, client.right, kDesktopWidth, kWidth, 12);
      const int y = across(at.top, client.bottom, kDesktopHeight, kHeight, 8);
      for (const Style& style : styles) {
        SCOPED_TRACE(::testing::Message() << bits << " bits, off the " << at.side << ", blend " << style.blend
                                          << ", transparent " << style.transparent);
        SetBlendMode(style.blend, style.p);
        SetDrawTarget(kBackScreen);
        SetDrawClipRect(client.left, client.top, client.right, client.bottom);
        back->fill(nullptr, ground);
        Ops().DrawGraph(x, y, graph, style.transparent, nullptr);
        FrontScreenAt(at.left, at.top, client);
        primary->fill(nullptr, ground);
        Ops().DrawGraph(x, y, graph, style.transparent, nullptr);
        int wrong = 0, shown = 0;
        for (int py = 0; py < kDesktopHeight; ++py) {
          for (int px = 0; px < kDesktopWidth; ++px) {
            const int cx = px - at.left, cy = py - at.top;
            const bool onClient = cx >= 0 && cx < client.right && cy >= 0 && cy < client.bottom;
            const uint32_t want = onClient ? Pixel(back, cx, cy) : ground;
            shown += onClient && want != ground ? 1 : 0;
            wrong += Pixel(primary, px, py) != want ? 1 : 0;
          }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(shown, 0);
        ASSERT_TRUE(guard.Intact());
      }
    }
    SetBlendMode(BlendNone, 0);
    EngineShutdown();
  }
}

}  // namespace
