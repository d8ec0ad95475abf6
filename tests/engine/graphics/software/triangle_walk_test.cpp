// The triangle walk: the worked example, exact axis-aligned quads, corner
// order, collinear corners, the wide set-up against a plain 32-bit
// transcription of the walk inside the 14.18 range, and far corners whose
// rows outside the draw area are never walked.
#include "engine/graphics/software/triangle_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace {

struct Pixel {
  int x;
  int y;
  uint32_t u;
  uint32_t v;
  bool operator==(const Pixel&) const = default;
  bool operator<(const Pixel& o) const { return std::tie(y, x) < std::tie(o.y, o.x); }
};

// Every pixel the walk visits, with its texel coordinates.
std::vector<Pixel> Walk(const std::array<RasterVertex, 3>& v, const Rect& area, int* rows = nullptr) {
  std::vector<Pixel> out;
  TriangleSetup t;
  if (SetUpTriangle(v.data(), &t) != 0) return out;
  WalkTriangle(t, area, [&](int y, int x, int count) {
    if (rows != nullptr) ++*rows;
    uint32_t u = t.UAt(x, y), w = t.VAt(x, y);
    for (int i = 0; i < count; ++i, u += t.dudx, w += t.dvdx) out.push_back({x + i, y, u, w});
  });
  return out;
}

// The walk as a plain 32-bit transcription of its description: valid while
// corners and their differences stay inside -8192..8191.
std::vector<Pixel> Transcription(const std::array<RasterVertex, 3>& vert, const Rect& area) {
  int32_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = vert[i].x * 0x40000 + 0x20000;
    Y[i] = vert[i].y * 0x40000 + 0x20000;
  }
  int ax[3] = {0, 1, 2}, by[3] = {0, 1, 2};
  for (int a = 0; a < 2; ++a) {
    for (int b = a + 1; b < 3; ++b) {
      if (X[ax[a]] > X[ax[b]]) std::swap(ax[a], ax[b]);
      if (Y[by[a]] > Y[by[b]]) std::swap(by[a], by[b]);
    }
  }
  const RasterVertex &a0 = vert[ax[0]], &a1 = vert[ax[1]], &a2 = vert[ax[2]];
  int32_t dx1 = a1.x - a0.x, dy1 = a1.y - a0.y, du1 = a1.u - a0.u, dv1 = a1.v - a0.v;
  int32_t dx2 = a2.x - a0.x, dy2 = a2.y - a0.y, du2 = a2.u - a0.u, dv2 = a2.v - a0.v;
  int32_t d = dy1 * dx2 - dy2 * dx1;
  if (d == 0) return {};
  auto grad = [&](int32_t cross) { return static_cast<uint32_t>(int64_t{cross} * 262144 / d); };
  uint32_t dudx = grad(dy1 * du2 - dy2 * du1), dudy = grad(dx2 * du1 - dx1 * du2);
  uint32_t dvdx = grad(dy1 * dv2 - dy2 * dv1), dvdy = grad(dx2 * dv1 - dx1 * dv2);
  uint32_t u0 = static_cast<uint32_t>(a0.u) << 18, v0 = static_cast<uint32_t>(a0.v) << 18;
  int32_t x0 = X[ax[0]] >> 18, y0 = Y[ax[0]] >> 18;

  const int b0 = by[0], b1 = by[1], b2 = by[2];
  auto rows = [&](int p, int q) { return (Y[q] - Y[p]) >> 18; };
  struct Seg {
    int32_t x, step, n;
  };
  Seg l[2], r[2];
  int nl = 1, nr = 1;
  if (Y[b0] == Y[b1]) {
    int L = X[b0] <= X[b1] ? b0 : b1, R = L == b0 ? b1 : b0;
    l[0] = {X[L], (X[b2] - X[L]) / rows(L, b2), rows(L, b2)};
    r[0] = {X[R], (X[b2] - X[R]) / rows(R, b2), rows(R, b2)};
  } else if (Y[b1] == Y[b2]) {
    int BL = X[b1] <= X[b2] ? b1 : b2, BR = BL == b1 ? b2 : b1;
    int n = rows(b0, b1);
    l[0] = {X[b0], (X[BL] - X[b0]) / n, n};
    r[0] = {X[b0], (X[BR] - X[b0]) / n, n};
  } else {
    double sm = static_cast<double>(X[b1] - X[b0]) / ((Y[b1] - Y[b0]) >> 18);
    double sl = static_cast<double>(X[b2] - X[b0]) / ((Y[b2] - Y[b0]) >> 18);
    Seg longEdge{X[b0], (X[b2] - X[b0]) / rows(b0, b2), rows(b0, b2)};
    if (sl > sm) {
      l[0] = {X[b0], (X[b1] - X[b0]) / rows(b0, b1), rows(b0, b1)};
      l[1] = {X[b1], (X[b2] - X[b1]) / rows(b1, b2), rows(b1, b2)};
      nl = 2;
      r[0] = longEdge;
    } else {
      r[0] = {X[b0], (X[b1] - X[b0]) / rows(b0, b1), rows(b0, b1)};
      r[1] = {X[b1] + 1, (X[b2] - (X[b1] + 1)) / rows(b1, b2), rows(b1, b2)};
      nr = 2;
      l[0] = longEdge;
    }
  }
  std::vector<Pixel> out;
  int y = Y[b0] >> 18;
  int li = 0, ri = 0;
  int32_t lx = l[0].x, rx = r[0].x, ln = l[0].n, rn = r[0].n;
  for (;;) {
    int xl = lx >> 18, xr = rx >> 18;
    if (xl < area.left) xl = area.left;
    int count = xr - xl + 1;
    if (y >= area.top && y < area.bottom && xl < area.right && count > 0) {
      uint32_t u = u0 + static_cast<uint32_t>(xl - x0) * dudx + static_cast<uint32_t>(y - y0) * dudy;
      uint32_t v = v0 + static_cast<uint32_t>(xl - x0) * dvdx + static_cast<uint32_t>(y - y0) * dvdy;
      for (int x = xl; count > 0 && x < area.right; ++x, --count, u += dudx, v += dvdx) out.push_back({x, y, u, v});
    }
    lx += l[li].step;
    rx += r[ri].step;
    ++y;
    if (--ln == 0) {
      if (++li == nl) break;
      lx = l[li].x;
      ln = l[li].n;
    }
    if (--rn == 0) {
      if (++ri == nr) break;
      rx = r[ri].x;
      rn = r[ri].n;
    }
  }
  return out;
}

const Rect kArea{0, 0, 640, 480};

bool HasTexel(const Pixel& p, uint32_t w, uint32_t h) { return (p.u >> 18) < w && (p.v >> 18) < h; }

TEST(TriangleWalk, WorkedExampleDrawsThirteenPixelsShowingTheirOwnTexels) {
  std::vector<Pixel> drawn;
  for (const Pixel& p : Walk({{{0, 0, 0, 0}, {4, 0, 4, 0}, {0, 4, 0, 4}}}, kArea)) {
    if (HasTexel(p, 4, 4)) drawn.push_back(p);
  }
  ASSERT_EQ(drawn.size(), 13u);
  std::map<int, int> perRow;
  for (const Pixel& p : drawn) {
    ++perRow[p.y];
    EXPECT_EQ(p.u >> 18, static_cast<uint32_t>(p.x));
    EXPECT_EQ(p.v >> 18, static_cast<uint32_t>(p.y));
  }
  EXPECT_EQ(perRow, (std::map<int, int>{{0, 4}, {1, 4}, {2, 3}, {3, 2}}));
}

// A quad drawn as (top-left, top-right, bottom-left) and (top-right,
// bottom-left, bottom-right) with texels at its corners shows exactly the
// picture at its place.  Mirrored on x it lands one column right (columns
// X + 1 .. X + w); mirrored on y it loses its top row (rows Y + 1 .. Y + h - 1).
TEST(TriangleWalk, AxisAlignedQuadsShowThePlainPicture) {
  for (int w = 1; w <= 24; ++w) {
    for (int h = 1; h <= 24; ++h) {
      for (auto [X, Y] : {std::pair{0, 0}, std::pair{7, 3}, std::pair{-5, -9}}) {
        for (int mirror = 0; mirror < 4; ++mirror) {
          const bool mx = (mirror & 1) != 0, my = (mirror & 2) != 0;
          RasterVertex tl{X, Y, 0, 0}, tr{X + w, Y, w, 0}, bl{X, Y + h, 0, h}, br{X + w, Y + h, w, h};
          if (mx) {
            std::swap(tl.u, tr.u);
            std::swap(bl.u, br.u);
          }
          if (my) {
            std::swap(tl.v, bl.v);
            std::swap(tr.v, br.v);
          }
          std::map<std::pair<int, int>, std::pair<uint32_t, uint32_t>> shown;
          for (const auto& tri : {std::array{tl, tr, bl}, std::array{tr, bl, br}}) {
            for (const Pixel& p : Walk(tri, Rect{-100, -100, 100, 100})) {
              if (HasTexel(p, static_cast<uint32_t>(w), static_cast<uint32_t>(h))) {
                shown[{p.x, p.y}] = {p.u >> 18, p.v >> 18};
              }
            }
          }
          const int firstRow = my ? 1 : 0;
          ASSERT_EQ(shown.size(), static_cast<size_t>(w * (h - firstRow)))
              << "w " << w << " h " << h << " at " << X << "," << Y << " mirror " << mirror;
          for (int ty = firstRow; ty < h; ++ty) {
            for (int tx = 0; tx < w; ++tx) {
              int x = X + tx + (mx ? 1 : 0), y = Y + ty;
              auto it = shown.find({x, y});
              ASSERT_NE(it, shown.end()) << "w " << w << " h " << h << " pixel " << x << "," << y;
              auto want =
                  std::pair{static_cast<uint32_t>(mx ? w - 1 - tx : tx), static_cast<uint32_t>(my ? h - ty : ty)};
              ASSERT_EQ(it->second, want)
                  << "w " << w << " h " << h << " pixel " << x << "," << y << " mirror " << mirror;
            }
          }
        }
      }
    }
  }
}

TEST(TriangleWalk, CornersOnOneLineAreRefused) {
  TriangleSetup t;
  const std::array<RasterVertex, 3> cases[] = {
      {{{0, 0, 0, 0}, {5, 5, 0, 0}, {10, 10, 0, 0}}},
      {{{3, 4, 0, 0}, {3, 4, 9, 9}, {7, 1, 0, 0}}},
      {{{1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}}},
      {{{0, 5, 0, 0}, {100, 5, 0, 0}, {-7, 5, 0, 0}}},
      {{{INT_MIN, INT_MIN, 0, 0}, {0, 0, 0, 0}, {INT_MAX, INT_MAX, 0, 0}}},
  };
  for (const auto& v : cases) EXPECT_EQ(SetUpTriangle(v.data(), &t), -1);
}

std::array<RasterVertex, 3> RandomTriangle(std::mt19937& rng, int range, int texRange) {
  std::uniform_int_distribution<int> pos(-range, range - 1), tex(-texRange, texRange - 1);
  std::array<RasterVertex, 3> v{};
  for (RasterVertex& c : v) c = {pos(rng), pos(rng), tex(rng), tex(rng)};
  return v;
}

// The corners in any order give the same pixels, all inside the corners' box.
TEST(TriangleWalk, CornerOrderNeverChangesThePixels) {
  std::mt19937 rng(3);
  const Rect area{-200, -200, 200, 200};
  for (int i = 0; i < 1500; ++i) {
    auto v = RandomTriangle(rng, i % 2 == 0 ? 12 : 150, 8);
    auto pixels = [&](const std::array<RasterVertex, 3>& order) {
      std::vector<std::pair<int, int>> out;
      for (const Pixel& p : Walk(order, area)) out.push_back({p.x, p.y});
      return out;
    };
    auto first = pixels(v);
    int minX = std::min({v[0].x, v[1].x, v[2].x}), maxX = std::max({v[0].x, v[1].x, v[2].x});
    int minY = std::min({v[0].y, v[1].y, v[2].y}), maxY = std::max({v[0].y, v[1].y, v[2].y});
    for (auto [x, y] : first) {
      ASSERT_TRUE(x >= minX && x <= maxX && y >= minY && y <= maxY) << x << "," << y;
    }
    std::array<int, 3> perm{0, 1, 2};
    while (std::next_permutation(perm.begin(), perm.end())) {
      ASSERT_EQ(pixels({v[perm[0]], v[perm[1]], v[perm[2]]}), first) << "triangle " << i;
    }
  }
}

// Inside the 14.18 range the wide set-up walks exactly what the plain 32-bit
// form walks, pixels and texels alike, also cut by a draw area.
TEST(TriangleWalk, WideSetUpEqualsThePlainFormInsideTheRange) {
  std::mt19937 rng(5);
  const Rect areas[] = {{-60, -60, 60, 60}, {3, 5, 41, 37}, {-20, -30, 0, 0}};
  for (int i = 0; i < 3000; ++i) {
    auto v = RandomTriangle(rng, i % 3 == 0 ? 4000 : 40, i % 2 == 0 ? 4000 : 64);
    const Rect& area = areas[i % 3];
    ASSERT_EQ(Walk(v, area), Transcription(v, area)) << "triangle " << i;
  }
}

// Far corners: the visible part is drawn and only the area's rows are walked.
TEST(TriangleWalk, FarCornersWalkOnlyTheVisibleRows) {
  int rows = 0;
  // Every row of the area lies well inside this triangle.
  auto big = Walk({{{320, -8000, 0, 0}, {-9000, 8000, 0, 0}, {9640, 8000, 0, 0}}}, kArea, &rows);
  EXPECT_EQ(rows, 480);
  EXPECT_EQ(big.size(), 640u * 480u);

  // A long thin one: every row from 0 to 99 starts at column 0.
  rows = 0;
  auto thin = Walk({{{0, 0, 0, 0}, {9000, 0, 0, 0}, {0, 100, 0, 0}}}, kArea, &rows);
  EXPECT_EQ(rows, 100);
  EXPECT_EQ(std::count_if(thin.begin(), thin.end(), [](const Pixel& p) { return p.y == 0; }), 640);
  EXPECT_TRUE(std::all_of(thin.begin(), thin.end(), [](const Pixel& p) { return p.x >= 0 && p.x < 640; }));

  // The extremes of int: no overflow, and never more rows than the area has.
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
  for (int i = 0; i < 400; ++i) {
    std::array<RasterVertex, 3> v{};
    for (RasterVertex& c : v) c = {any(rng), i % 2 == 0 ? any(rng) : any(rng) % 1000, any(rng), any(rng)};
    rows = 0;
    auto pixels = Walk(v, kArea, &rows);
    ASSERT_LE(rows, 480);
    for (const Pixel& p : pixels) ASSERT_TRUE(p.x >= 0 && p.x < 640 && p.y >= 0 && p.y < 480);
  }
}

}  // namespace
