// Graphs stretched, mirrored, turned and mapped onto free corners: the
// corner values of the rules, the mirrored winding, the refusals, the
// choice between stretch, one quad and the mesh, a free quad cut to a clip,
// the pixels of a turned, a stretched and a mirrored picture, free quads and
// turned pictures whose edges run through pixel centres showing only their
// own texels, and the affine free-quad method.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "d3d_fixture.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graphics_manager.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class TransformedTest : public Direct3DTest {
 protected:
  static int GraphOfSize(int w, int h) {
    GraphImage image = Picture(w, h, [](int, int) { return kWhite; });
    const int graph = GraphOf(image);
    FreeGraphImagePixels(&image);
    return graph;
  }
  // Red top left, green top right, blue bottom left, white bottom right.
  static uint32_t Quadrant(int x, int y, int size) {
    const bool right = x >= size / 2, bottom = y >= size / 2;
    return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
  }
  static int FourColours(int size) {
    GraphImage image = Picture(size, size, [&](int x, int y) { return Quadrant(x, y, size); });
    const int graph = GraphOf(image);
    FreeGraphImagePixels(&image);
    return graph;
  }
  static const TexVertex* Queued() { return Current().batch.vertices; }
  static uint32_t Back(int x, int y) { return Pixel(GetBackSurface(), x, y) & 0xFFFFFF; }

  // A colour of its own for every texel, or for every 8 x 8 block.
  static uint32_t TexelColour(int x, int y) {
    return static_cast<uint32_t>(x * 32 + 16) << 16 | static_cast<uint32_t>(y * 32 + 16) << 8 | 0x80;
  }
  static int PictureGraph(int size, uint32_t (*colour)(int, int)) {
    GraphImage image = Picture(size, size, colour);
    const int graph = GraphOf(image);
    FreeGraphImagePixels(&image);
    return graph;
  }

  // Free corners TL, TR, BL, BR as (x, y) pairs.
  struct Quad {
    int c[8];
  };
  static int DrawQuad(const Quad& q, int graph) {
    const int* c = q.c;
    return G_D3D_DrawModiGraph(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], GetGraphRecord(graph), 0);
  }
  // The graph position (gx, gy) that the two-triangle map of a w x h graph
  // onto q puts on pixel (x, y): the map of TL, TR, BL over the graph's
  // top-left half, that of BR, BL, TR over the rest; false outside q.
  static bool FoldedTexel(const Quad& q, double w, double h, int x, int y, double* gx, double* gy) {
    const int* c = q.c;
    // p = o + s a + t b solved for s and t.
    auto solve = [&](int o, int a0, int a1, int b0, int b1, double* s, double* t) {
      const double ax = c[a1] - c[a0], ay = c[a1 + 1] - c[a0 + 1];
      const double bx = c[b1] - c[b0], by = c[b1 + 1] - c[b0 + 1];
      const double px = x + 0.5 - c[o], py = y + 0.5 - c[o + 1];
      const double det = ax * by - ay * bx;
      *s = (px * by - py * bx) / det;
      *t = (ax * py - ay * px) / det;
    };
    constexpr double e = 1e-4;
    double s, t;
    solve(0, 0, 2, 0, 4, &s, &t);
    if (s >= -e && t >= -e && s + t <= 1 + e) {
      *gx = s * w;
      *gy = t * h;
      return true;
    }
    solve(6, 4, 6, 2, 6, &s, &t);
    if (s <= e && t <= e && s + t >= -1 - e) {
      *gx = w + s * w;
      *gy = h + t * h;
      return true;
    }
    return false;
  }

  // A colour of its own for every texel of a picture up to 256 a side.
  static uint32_t Unique(int x, int y) { return 0x800000u | static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y); }

  // A w x h graph of `half`: a picture of its own, or the rectangle at
  // (kDerivedX, kDerivedY) of a larger one; texel (i, j) is coloured
  // Unique(i, j), or Unique(kDerivedX + i, kDerivedY + j).
  static constexpr int kDerivedX = 4, kDerivedY = 6;
  static int ShownGraph(int half, int w, int h, bool derived) {
    const int pw = derived ? w + 2 * kDerivedX : w, ph = derived ? h + 2 * kDerivedY : h;
    GraphImage image = Picture(pw, ph, Unique);
    const int picture = CreateGraphHandle(pw, ph, half, 0);
    EXPECT_EQ(TransferImageToGraph(nullptr, nullptr, nullptr, "", 0, &image, nullptr, 0, 0, picture, 0), 0);
    FreeGraphImagePixels(&image);
    if (!derived) return picture;
    GraphRecord* record = nullptr;
    const int graph = AddGraphData(w, h, half, &record, 0);
    EXPECT_EQ(DrawOps(half).DeriveGraph(record, kDerivedX, kDerivedY, w, h, GetGraphRecord(picture)), 0);
    return graph;
  }

  // The pixels round a w x h graph drawn onto the parallelogram of
  // whole-pixel corners TL, TR = TL + e and BL = TL + f that differ from
  // it, solved in whole numbers: a pixel whose centre lies at texel
  // position [0, w) x [0, h) shows the texel under it, or, on an edge
  // between two of the graph's texels, the one before; every other pixel
  // stays 0.  `drawn` counts the first.
  static int WrongPixels(int tlx, int tly, int ex, int ey, int fx, int fy, int w, int h,
                         const std::function<uint32_t(int, int)>& texel, int* drawn) {
    const int64_t det = int64_t{ex} * fy - int64_t{ey} * fx, n = std::abs(det), turn = det < 0 ? -1 : 1;
    // Texel position `at` / n along a side of `side` texels.
    auto texels = [n](int64_t at, int side) {
      const int own = static_cast<int>(at * side / n);
      return std::vector<int>{own, at * side % n == 0 && own > 0 ? own - 1 : own};
    };
    const int xs[4] = {tlx, tlx + ex, tlx + fx, tlx + ex + fx};
    const int ys[4] = {tly, tly + ey, tly + fy, tly + ey + fy};
    const platform::Surface* back = GetBackSurface();
    const int left = std::max(*std::min_element(xs, xs + 4) - 2, 0);
    const int right = std::min(*std::max_element(xs, xs + 4) + 3, back->width());
    const int top = std::max(*std::min_element(ys, ys + 4) - 2, 0);
    const int bottom = std::min(*std::max_element(ys, ys + 4) + 3, back->height());
    int wrong = 0;
    *drawn = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const int64_t dx = x - tlx, dy = y - tly;
        const int64_t s = (dx * fy - dy * fx) * turn, t = (ex * dy - ey * dx) * turn;
        const uint32_t got = Back(x, y);
        if (s < 0 || t < 0 || s >= n || t >= n) {
          wrong += got != 0;
          continue;
        }
        ++*drawn;
        bool shown = false;
        for (int i : texels(s, w))
          for (int j : texels(t, h)) shown = shown || got == texel(i, j);
        wrong += !shown;
      }
    }
    return wrong;
  }
};

TEST_F(TransformedTest, CornersFollowTheRulesOfStretchAndTurn) {
  Start(320, 240, 32);
  // One texture tile, so that the batch holds the whole graph.
  GraphRecord* wide = GetGraphRecord(GraphOfSize(128, 64));
  const float tw = static_cast<float>(GetSurfaceRecord(GetTexData(wide->subHandles[0])->surface)->width);
  struct Case {
    std::function<int()> draw;
    float left, right, top, bottom;  // x of TL and TR, y of TL and BL
    float uShift;                    // of TL
  } cases[] = {
      {[&] { return G_D3D_DrawExtendGraph(0, 0, 256, 128, wide, 0); }, -0.5f, 255.5f, -0.5f, 127.5f, 0.0f},
      {[&] {
         SetDrawClipRect(50, 0, 300, 200);
         return G_D3D_DrawExtendGraph(0, 0, 256, 128, wide, 0);
       },
       49.5f, 255.5f, -0.5f, 127.5f, 50.0f / (tw * 2.0f)},
      {[&] { return G_D3D_DrawRotaGraph(100, 100, 1.0, 0.0, GetGraphRecord(GraphOfSize(64, 32)), 0, 0); }, 67.5f,
       131.5f, 83.5f, 115.5f, 0.0f},
      {[&] { return G_D3D_DrawRotaGraph(100, 100, 1.0, 0.0, GetGraphRecord(GraphOfSize(63, 31)), 0, 0); }, 68.5f,
       131.5f, 84.5f, 115.5f, 0.0f},
  };
  for (const Case& k : cases) {
    SetDrawClipRect(0, 0, 320, 240);
    EndD3DScene();
    ASSERT_EQ(k.draw(), 0);
    const TexVertex* v = Queued();
    ASSERT_EQ(Current().batch.count, 6) << &k - cases;
    EXPECT_FLOAT_EQ(v[0].x, k.left) << &k - cases;
    EXPECT_FLOAT_EQ(v[1].x, k.right) << &k - cases;
    EXPECT_FLOAT_EQ(v[0].y, k.top) << &k - cases;
    EXPECT_FLOAT_EQ(v[2].y, k.bottom) << &k - cases;
    EXPECT_FLOAT_EQ(v[0].u, k.uShift) << &k - cases;
  }
  EndD3DScene();
}

TEST_F(TransformedTest, MirroringInOneAxisTurnsTheQuadAndBadArgumentsAreRefused) {
  Start(320, 240, 32);
  GraphRecord* g = GetGraphRecord(GraphOfSize(100, 50));
  struct Case {
    int x1, y1, x2, y2;
    bool turned;
  } cases[] = {{0, 0, 50, 25, false}, {100, 0, 0, 50, true}, {0, 50, 100, 0, true}, {100, 50, 0, 0, false}};
  for (const Case& k : cases) {
    EndD3DScene();
    ASSERT_EQ(G_D3D_DrawExtendGraph(k.x1, k.y1, k.x2, k.y2, g, 0), 0);
    // The second corner is TR, or BL when the quad was turned.
    const TexVertex* v = Queued();
    EXPECT_EQ(v[1].y != v[0].y, k.turned) << &k - cases;
  }
  EndD3DScene();
  EXPECT_EQ(G_D3D_DrawExtendGraph(5, 0, 5, 50, g, 0), -1);
  EXPECT_EQ(G_D3D_DrawRotaGraph(50, 50, 0.0, 0.0, g, 0, 0), -1);
  EXPECT_EQ(G_D3D_DrawRotaGraph(-500, 50, 1.5, 0.3, g, 0, 0), 0);
  EXPECT_EQ(Current().batch.count, 0);
}

TEST_F(TransformedTest, RectanglesGoToTheStretchParallelogramsToOneQuadAndTrapezoidsToTheMesh) {
  Start(320, 240, 32);
  GraphRecord* g = GetGraphRecord(GraphOfSize(64, 64));
  ASSERT_EQ(G_D3D_DrawModiGraph(0, 0, 10, 0, 0, 10, 10, 10, g, 0), 0);
  const std::vector<TexVertex> modi(Queued(), Queued() + 4);
  EndD3DScene();
  ASSERT_EQ(G_D3D_DrawExtendGraph(0, 0, 10, 10, g, 0), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(&modi[i], &Queued()[i], sizeof(TexVertex)), 0) << i;
  EndD3DScene();

  // Top 100 long, bottom 100.6: one quad at the exact corners.
  ASSERT_EQ(G_D3D_DrawModiGraphFloat(10, 10, 110, 10, 20, 60, 120.6f, 60, g, 0), 0);
  EXPECT_EQ(Current().batch.count, 6);
  EXPECT_FLOAT_EQ(Queued()[3].x, 120.6f);
  EndD3DScene();

  Follow();
  ASSERT_EQ(G_D3D_DrawModiGraph(10, 10, 110, 10, 0, 60, 130, 60, g, 0), 0);
  EXPECT_EQ(Current().batch.count, 0);
  int meshes = 0;
  for (const std::string& c : Calls()) meshes += c == "drawIndexed triangleStrip 0x144 124";
  EXPECT_EQ(meshes, 1);
  EndD3DScene();
}

TEST_F(TransformedTest, AFreeQuadGivenAClipKeepsToItAndLeavesTheDrawAreaAndViewportAsTheyWere) {
  Start(320, 240, 32);
  GraphRecord* g = GetGraphRecord(GraphOfSize(64, 64));
  SetDrawClipRect(10, 10, 300, 200);
  // Every quad covers the clip and reaches past it on each side.
  const Rect clip{40, 30, 70, 60};
  const struct {
    const char* name;
    int method;
    Quad quad;
  } cases[] = {
      {"rectangle", 0, {{20, 20, 100, 20, 20, 90, 100, 90}}},
      {"parallelogram", 0, {{20, 20, 100, 20, 30, 90, 110, 90}}},
      {"trapezoid", 0, {{20, 20, 100, 20, 10, 90, 110, 90}}},
      {"affine", 1, {{20, 20, 100, 20, 10, 90, 110, 90}}},
  };
  platform::Surface* back = GetBackSurface();
  // The lit pixels inside and outside the clip, the screen cleared after.
  auto lit = [&] {
    EndD3DScene();
    std::pair<int, int> n{0, 0};
    for (int y = 0; y < back->height(); ++y) {
      for (int x = 0; x < back->width(); ++x) {
        if (Back(x, y) == 0) continue;
        (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom ? n.first : n.second) += 1;
      }
    }
    back->fill(nullptr, 0);
    return n;
  };
  for (const auto& c : cases) {
    Direct3D().modiGraphMethod = c.method;
    const int* q = c.quad.c;
    ASSERT_EQ(G_D3D_DrawModiGraph(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], g, 0, &clip), 0) << c.name;
    Direct3D().modiGraphMethod = 0;
    // The draw area's viewport is back before the scene ends.
    const platform::Viewport3D viewport = Device().viewport();
    EXPECT_EQ((Rect{viewport.x, viewport.y, viewport.x + viewport.width, viewport.y + viewport.height}),
              (Rect{10, 10, 300, 200}))
        << c.name;
    EXPECT_EQ(lit(), std::make_pair(clip.width() * clip.height(), 0)) << c.name;
    EXPECT_EQ(GetDrawScreenState()->drawArea, (Rect{10, 10, 300, 200})) << c.name;
  }
  // An empty clip draws nothing.
  const Rect empty{40, 30, 40, 60};
  EXPECT_EQ(G_D3D_DrawModiGraph(20, 20, 100, 20, 10, 90, 110, 90, g, 0, &empty), 0);
  EXPECT_EQ(lit(), std::make_pair(0, 0));
}

TEST_F(TransformedTest, TurnedStretchedAndMirroredPicturesLandExactly) {
  Start(320, 240, 32);
  SetDrawTarget(kBackScreen);
  const int graph = FourColours(8);
  GraphRecord* g = GetGraphRecord(graph);
  // With back faces culled, a quad that winds the wrong way vanishes.
  SetBackfaceCulling(1);
  ASSERT_EQ(Device().renderState(platform::RenderState3D::CullMode), 1u);

  // A quarter turn clockwise: texel (tx, ty) lands on (x + 3 - ty, y - 4 + tx).
  ASSERT_EQ(G_D3D_DrawRotaGraph(50, 50, 1.0, 1.5707963267948966, g, 0, 0), 0);
  // Twice the size: pixel (x, y) shows texel (x / 2, y / 2).
  ASSERT_EQ(G_D3D_DrawExtendGraph(100, 20, 116, 36, g, 0), 0);
  // A mirrored trapezoid (TL right of TR) is drawn, its colours swapped left to right.
  ASSERT_EQ(G_D3D_DrawModiGraph(200, 100, 160, 100, 210, 140, 150, 140, g, 0), 0);
  // Any non-zero turn mirrors.
  ASSERT_EQ(G_D3D_DrawRotaGraph(250, 50, 1.0, 0.0, g, 0, 2), 0);
  EndD3DScene();
  for (int ty = 0; ty < 8; ++ty) {
    for (int tx = 0; tx < 8; ++tx) {
      EXPECT_EQ(Back(50 + 3 - ty, 50 - 4 + tx), Quadrant(tx, ty, 8)) << tx << "," << ty;
      EXPECT_EQ(Back(250 - 4 + (7 - tx), 50 - 4 + ty), Quadrant(tx, ty, 8)) << tx << "," << ty;
    }
  }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Back(100 + x, 20 + y), Quadrant(x / 2, y / 2, 8)) << x << "," << y;
  EXPECT_EQ(Back(165, 105), kGreen);
  EXPECT_EQ(Back(195, 105), kRed);
  EXPECT_EQ(Back(165, 135), kWhite);
  EXPECT_EQ(Back(195, 135), kBlue);
}

// A picture black left of column 16 and white from it, stretched twice:
// point sampling keeps the hard edge, linear filtering weighs the two
// texels around each pixel centre (a quarter, then three quarters white).
TEST_F(TransformedTest, TheFilterModeChoosesPointSamplingOrLinearFiltering) {
  Start(320, 240, 32);
  const int graph = PictureGraph(32, [](int x, int) { return x < 16 ? 0u : kWhite; });
  struct Case {
    int mode;
    uint32_t columns30To33[4];
  } cases[] = {
      {1, {0, 0x404040, 0xBFBFBF, kWhite}},
      {0, {0, 0, kWhite, kWhite}},
  };
  for (const Case& k : cases) {
    ClearDrawTarget();
    ASSERT_EQ(G_D3D_SetFilterMode(k.mode), 0);
    EXPECT_EQ(Current().filter, k.mode);
    ASSERT_EQ(G_D3D_DrawExtendGraph(0, 0, 64, 64, GetGraphRecord(graph), 0), 0);
    EndD3DScene();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Back(30 + i, 10), k.columns30To33[i]) << k.mode << " " << 30 + i;
  }
  EXPECT_EQ(SetD3DDeviceFilter(2, Direct3D().currentDevice), -1);
  EXPECT_EQ(Current().filter, 0);
}

TEST_F(TransformedTest, TheAffineMethodFoldsThePictureAlongItsDiagonalOverEveryTile) {
  Start(320, 240, 32);
  SetBackfaceCulling(1);
  auto blocks = [](int x, int y) { return TexelColour(x / 8, y / 8); };
  const int whole = PictureGraph(64, blocks);
  const int largest = Direct3D().largestTextureEdge;
  Direct3D().largestTextureEdge = 32;
  const int tiled = PictureGraph(64, blocks);
  Direct3D().largestTextureEdge = largest;
  ASSERT_EQ(GraphTileCount(GetGraphRecord(whole)), 1);
  ASSERT_EQ(GraphTileCount(GetGraphRecord(tiled)), 4);
  const Quad trapezoid{{20, 10, 60, 10, 10, 50, 90, 50}};
  const Quad quads[] = {
      {{20, 10, 84, 26, 4, 74, 68, 90}},  // parallelogram
      trapezoid,
      {{60, 10, 20, 10, 90, 50, 10, 50}},  // the trapezoid mirrored
      {{30, 5, 95, 20, 5, 60, 80, 90}},    // no two edges parallel
  };
  Direct3D().modiGraphMethod = 1;
  for (const Quad& q : quads) {
    for (const int graph : {whole, tiled}) {
      ClearDrawTarget();
      ASSERT_EQ(DrawQuad(q, graph), 0);
      EndD3DScene();
      int checked = 0;
      for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
          double gx, gy;
          if (!FoldedTexel(q, 64, 64, x, y, &gx, &gy)) {
            EXPECT_EQ(Back(x, y), 0u) << &q - quads << " " << x << "," << y;
            continue;
          }
          // Pixels on a block's edge may go either way.
          auto onEdge = [](double g) { return std::fabs(g / 8 - std::round(g / 8)) < 0.01 / 8; };
          if (onEdge(gx) || onEdge(gy)) continue;
          ++checked;
          EXPECT_EQ(Back(x, y), blocks(static_cast<int>(gx), static_cast<int>(gy)))
              << &q - quads << " " << (graph == tiled ? "tiled " : "") << x << "," << y;
        }
      }
      EXPECT_GT(checked, 1500) << &q - quads;
    }
  }
  // The mesh bends the same picture instead: (40, 29) shows graph position
  // (27.3, 31.2) there, but (36.7, 31.2) when folded.
  ClearDrawTarget();
  Direct3D().modiGraphMethod = 0;
  ASSERT_EQ(DrawQuad(trapezoid, whole), 0);
  EndD3DScene();
  EXPECT_EQ(Back(40, 29), blocks(27, 31));
}

TEST_F(TransformedTest, TheAffineMethodDrawsEachTileAtOnceAfterTheQueuedQuadsAndDropsTilesOffTheTarget) {
  Start(320, 240, 32);
  SetBackfaceCulling(1);
  const int graph = FourColours(8);
  GraphRecord* g = GetGraphRecord(graph);
  Direct3D().modiGraphMethod = 1;

  // A quad queued before is drawn before the tile.
  ASSERT_EQ(G_D3D_DrawGraph(0, 0, g, 0), 0);
  ASSERT_EQ(Current().batch.count, 6);
  Follow();
  ASSERT_EQ(DrawQuad({{10, 10, 30, 10, 0, 20, 40, 20}}, graph), 0);
  std::vector<std::string> draws;
  for (const std::string& c : Calls())
    if (c.rfind("draw", 0) == 0) draws.push_back(c);
  EXPECT_EQ(draws, (std::vector<std::string>{"draw triangleList 0x144 6", "draw triangleStrip 0x144 4"}));
  EXPECT_EQ(Current().batch.count, 0);
  EndD3DScene();

  // Every corner left of, right of, above or below the target: nothing.
  const Quad outside[] = {{{-30, 10, -2, 20, -25, 40, 0, 50}},
                          {{321, 10, 330, 20, 325, 40, 340, 50}},
                          {{10, -30, 20, -2, 40, -25, 50, 0}},
                          {{10, 241, 20, 250, 40, 245, 50, 260}}};
  for (const Quad& q : outside) {
    Follow();
    EXPECT_EQ(DrawQuad(q, graph), 0) << &q - outside;
    EXPECT_EQ(Draws(), 0) << &q - outside;
  }

  // Triangles facing opposite ways are drawn one by one, both kept by the
  // culling: red by TL, white by BR, which lies inside the first triangle.
  struct Folded {
    Quad q;
    int redX, redY, whiteX, whiteY;
  } folded[] = {{{{100, 100, 140, 100, 100, 140, 110, 110}}, 103, 103, 112, 112},
                {{{200, 100, 200, 140, 240, 100, 210, 110}}, 203, 103, 212, 112}};
  for (const Folded& f : folded) {
    Follow();
    ASSERT_EQ(DrawQuad(f.q, graph), 0);
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "draw triangleStrip 0x144 3"), 2) << &f - folded;
    EndD3DScene();
    EXPECT_EQ(Back(f.redX, f.redY), kRed) << &f - folded;
    EXPECT_EQ(Back(f.whiteX, f.whiteY), kWhite) << &f - folded;
  }

  // A bad second tile stops the draw; a system-memory target takes nothing.
  const int largest = Direct3D().largestTextureEdge;
  Direct3D().largestTextureEdge = 32;
  GraphRecord* two = GetGraphRecord(GraphOfSize(40, 8));
  Direct3D().largestTextureEdge = largest;
  ASSERT_EQ(GraphTileCount(two), 2);
  const int kept = two->subHandles[1];
  two->subHandles[1] = -1;
  EXPECT_EQ(G_D3D_DrawModiGraph(0, 0, 40, 0, 5, 8, 45, 8, two, 0), -1);
  two->subHandles[1] = kept;
  EXPECT_EQ(G_D3D_DrawModiGraph(0, 0, 40, 0, 5, 8, 45, 8, nullptr, 0), -1);
  Direct3D().softwareTarget = 1;
  Follow();
  EXPECT_EQ(G_D3D_DrawModiGraph(0, 0, 40, 0, 5, 8, 45, 8, two, 0), 0);
  EXPECT_TRUE(Calls().empty());
  Direct3D().softwareTarget = 0;
}

TEST_F(TransformedTest, TheAffineMethodTurnsAndMirrorsExactlyOnTheWindowFront) {
  Start(320, 240, 32);
  SetBackfaceCulling(1);
  SetDrawTarget(kFrontScreen);
  SetDrawClipRect(0, 0, 320, 240);
  Rect client;
  GetClientScreenRect(&client);
  ASSERT_GT(client.left + client.top, 0);
  const int graph = PictureGraph(8, TexelColour);
  Direct3D().modiGraphMethod = 1;
  auto front = [&](int x, int y) { return Pixel(GetPrimarySurface(), client.left + x, client.top + y) & 0xFFFFFF; };
  Follow();
  // A quarter turn clockwise: texel (tx, ty) on (57 - ty, 40 + tx).
  ASSERT_EQ(DrawQuad({{58, 40, 58, 48, 50, 40, 50, 48}}, graph), 0);
  EXPECT_EQ(Calls().back(), "endScene");
  // Mirrored about the diagonal: texel (tx, ty) on (50 + ty, 60 + tx).
  ASSERT_EQ(DrawQuad({{50, 60, 50, 68, 58, 60, 58, 68}}, graph), 0);
  for (int ty = 0; ty < 8; ++ty) {
    for (int tx = 0; tx < 8; ++tx) {
      EXPECT_EQ(front(57 - ty, 40 + tx), TexelColour(tx, ty)) << tx << "," << ty;
      EXPECT_EQ(front(50 + ty, 60 + tx), TexelColour(tx, ty)) << tx << "," << ty;
    }
  }
  // Tested against the target before the offset moves it into the window.
  Follow();
  ASSERT_EQ(DrawQuad({{-20, 10, -4, 10, -24, 26, -2, 26}}, graph), 0);
  EXPECT_EQ(Draws(), 0);
}

// Graphs turned by quarter turns and mirrored at whole scales, and those
// of one texture also sheared at random, onto free corners at pixel
// centres, through the float slot and (but for upright rectangles, which
// it hands to the stretch) the int slot, a picture of nine textures and a
// rectangle of a larger one: each covers exactly the pixels whose centres
// its texels hold and shows only its own texels, never the texture's
// padding nor the parent's texel beyond its edge.  (The corners of a
// texture's part of a sheared quad are floats off the quad's edges.)
// Where the DirectDraw half also draws such a quad by the texel under each
// centre (its gradients exact, the picture's last row or column on the
// quad's bottom edge), both halves give the same pixels.
TEST_F(TransformedTest, FreeQuadsOnPixelCentresShowOnlyTheirOwnTexels) {
  Start(640, 480, 32);
  struct Kind {
    int w, h;
    bool derived;
    int scales, sheared;
  } kinds[] = {{100, 100, false, 2, 0}, {7, 5, true, 3, 40}, {1, 1, true, 3, 20}};
  // TL, and TR - TL and BL - TL.
  struct Quad {
    int x, y, ex, ey, fx, fy;
    bool bothHalves;
  };
  // Across and down a texel: turned, then mirrored.
  const int turns[8][4] = {{1, 0, 0, 1},  {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0},
                           {-1, 0, 0, 1}, {0, 1, 1, 0},  {1, 0, 0, -1},  {0, -1, -1, 0}};
  std::mt19937 rng(69);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  platform::Surface* back = GetBackSurface();
  auto screen = [] {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) pixels.push_back(Back(x, y));
    return pixels;
  };
  for (const Kind& kind : kinds) {
    const int graphs[2] = {ShownGraph(kDrawOpHalfDirectDraw, kind.w, kind.h, kind.derived),
                           ShownGraph(kDrawOpHalfDirect3D, kind.w, kind.h, kind.derived)};
    const int ox = kind.derived ? kDerivedX : 0, oy = kind.derived ? kDerivedY : 0;
    std::vector<Quad> quads;
    for (int scale = 1; scale <= kind.scales; ++scale) {
      for (int turn = 0; turn < 8; ++turn) {
        const int* t = turns[turn];
        quads.push_back({321, 241, kind.w * scale * t[0], kind.w * scale * t[1], kind.h * scale * t[2],
                         kind.h * scale * t[3], scale <= 2 && (turn == 1 || turn == 5)});
      }
    }
    for (int k = 0; k < kind.sheared;) {
      const Quad q{321, 241, pick(-200, 200), pick(-200, 200), pick(-200, 200), pick(-200, 200), false};
      const int x[3] = {q.ex, q.fx, q.ex + q.fx}, y[3] = {q.ey, q.fy, q.ey + q.fy};
      if (q.ex * q.fy == q.ey * q.fx || *std::min_element(x, x + 3) < -321 || *std::max_element(x, x + 3) > 318 ||
          *std::min_element(y, y + 3) < -241 || *std::max_element(y, y + 3) > 238) {
        continue;
      }
      quads.push_back(q);
      ++k;
    }
    for (const Quad& q : quads) {
      const int c[8] = {q.x, q.y, q.x + q.ex, q.y + q.ey, q.x + q.fx, q.y + q.fy, q.x + q.ex + q.fx, q.y + q.ey + q.fy};
      for (bool floats : {false, true}) {
        if (!floats && q.ey == 0 && q.fx == 0) continue;
        SCOPED_TRACE(::testing::Message()
                     << kind.w << " x " << kind.h << (kind.derived ? " derived" : "") << ", across " << q.ex << ","
                     << q.ey << ", down " << q.fx << "," << q.fy << (floats ? ", float corners" : ""));
        back->fill(nullptr, 0);
        GraphRecord* g = GetGraphRecord(graphs[1]);
        if (floats) {
          auto f = [](int v) { return static_cast<float>(v); };
          ASSERT_EQ(
              G_D3D_DrawModiGraphFloat(f(c[0]), f(c[1]), f(c[2]), f(c[3]), f(c[4]), f(c[5]), f(c[6]), f(c[7]), g, 0),
              0);
        } else {
          ASSERT_EQ(G_D3D_DrawModiGraph(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], g, 0), 0);
        }
        EndD3DScene();
        int drawn = 0;
        EXPECT_EQ(WrongPixels(
                      q.x, q.y, q.ex, q.ey, q.fx, q.fy, kind.w, kind.h,
                      [&](int i, int j) { return Unique(ox + i, oy + j); }, &drawn),
                  0);
        EXPECT_EQ(drawn, std::abs(q.ex * q.fy - q.ey * q.fx));
        if (floats || !q.bothHalves) continue;
        const std::vector<uint32_t> direct3D = screen();
        back->fill(nullptr, 0);
        ASSERT_EQ(
            DrawOps(kDrawOpHalfDirectDraw)
                .DrawModiGraph(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], GetGraphRecord(graphs[0]), 0, nullptr),
            0);
        EXPECT_TRUE(screen() == direct3D);
      }
    }
  }
}

// Graphs of odd sides turned by quarter turns at odd scales, which puts
// the rotated slot's corners on pixel centres, mirrored or not, a picture
// and a rectangle of a larger one, of one texture and of several: each
// covers exactly the pixels whose centres its texels hold and shows only
// its own texels.
TEST_F(TransformedTest, TurnedPicturesOnPixelCentresShowOnlyTheirOwnTexels) {
  Start(640, 480, 32);
  struct Kind {
    int w, h;
    bool derived;
  } kinds[] = {{5, 3, false}, {33, 33, false}, {5, 3, true}};
  platform::Surface* back = GetBackSurface();
  for (const Kind& kind : kinds) {
    const int graph = ShownGraph(kDrawOpHalfDirect3D, kind.w, kind.h, kind.derived);
    const int ox = kind.derived ? kDerivedX : 0, oy = kind.derived ? kDerivedY : 0;
    for (int scale : {3, 5}) {
      for (int quarter = -1; quarter <= 2; ++quarter) {
        for (int turn : {0, 1}) {
          SCOPED_TRACE(::testing::Message()
                       << kind.w << " x " << kind.h << (kind.derived ? " derived" : "") << ", scale " << scale
                       << ", quarter turns " << quarter << ", turn " << turn);
          back->fill(nullptr, 0);
          ASSERT_EQ(G_D3D_DrawRotaGraph(320, 240, scale, quarter * 1.5707963267948966, GetGraphRecord(graph), 0, turn),
                    0);
          EndD3DScene();
          // Across and down a texel, and the top-left corner: the centre
          // (319.5, 239.5) less half the picture, turned.
          const int c = quarter == 0 ? 1 : quarter == 2 ? -1 : 0, s = quarter == 1 ? 1 : quarter == -1 ? -1 : 0;
          const int f = turn != 0 ? -1 : 1;
          const double across = -0.5 * kind.w * scale * f, down = -0.5 * kind.h * scale;
          const double tlx = 319.5 + across * c - down * s, tly = 239.5 + across * s + down * c;
          ASSERT_EQ(tlx, std::floor(tlx));
          ASSERT_EQ(tly, std::floor(tly));
          int drawn = 0;
          const int w = kind.w * scale, h = kind.h * scale;
          EXPECT_EQ(WrongPixels(
                        static_cast<int>(tlx), static_cast<int>(tly), f * w * c, f * w * s, -h * s, h * c, kind.w,
                        kind.h, [&](int i, int j) { return Unique(ox + i, oy + j); }, &drawn),
                    0);
          EXPECT_EQ(drawn, kind.w * kind.h * scale * scale);
        }
      }
    }
  }
}

}  // namespace
