// The 3D device's rasteriser: vertices read from their layout, triangles
// assembled from lists and strips, culled, and scan-converted row by row
// into spans of covered pixels (edges evaluated from their canonically
// ordered end points, so that two triangles sharing an edge split its
// pixels exactly); texture coordinates set up once per triangle in fixed
// point, so that every loop steps them alike; and unscaled axis-aligned
// quads drawn as rectangles of rows.
#include "platform/device3d_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/device3d_pixels.h"

namespace platform::raster3d {

namespace {

using pixels3d::Pipeline;
using pixels3d::Shade;
using pixels3d::Span;
using pixels3d::SpanFn;

constexpr double kFixedOne = 4294967296.0;  // texture coordinates carry 32 fraction bits
// Bounds that keep every fixed-point sum within 64 bits: a step of at most
// 4096 texels a pixel over at most 65536 pixels, from a start of at most
// 2^29 texels.
constexpr double kStepLimit = 17592186044416.0;    // 2^44
constexpr double kStartLimit = 2305843009213693952.0;  // 2^61

struct Vertex {
  double x, y;
  double u, v;  // texel units
  uint32_t diffuse;
};

int64_t ToFixed(double value, double limit) {
  double scaled = value * kFixedOne;
  if (!(scaled > -limit)) return static_cast<int64_t>(-limit);
  if (!(scaled < limit)) return static_cast<int64_t>(limit);
  return static_cast<int64_t>(std::floor(scaled + 0.5));
}

// ceil(x) held to [low, high]; NaN gives low.
int CeilWithin(double x, int low, int high) {
  if (!(x > low)) return low;
  if (!(x < high)) return high;
  return static_cast<int>(std::ceil(x));
}

float ReadFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

uint32_t ReadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// An edge from its upper end point (the smaller y, then the smaller x) to
// the lower one; x at the centre line of row y.
struct Edge {
  double x0, y0, slope;
  Edge(const Vertex& top, const Vertex& bottom)
      : x0(top.x), y0(top.y), slope(bottom.y > top.y ? (bottom.x - top.x) / (bottom.y - top.y) : 0.0) {}
  double at(double y) const { return x0 + (y - y0) * slope; }
};

bool Before(const Vertex& a, const Vertex& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

struct Context {
  const DrawJob* job;
  Pipeline pipeline;
  SpanFn span;
  Rect scissor;
  uint8_t* targetPixels;
  int targetPitch;
  int targetBytes;
  bool cullCounterClockwise;

  uint8_t* at(int x, int y) const {
    return targetPixels + static_cast<ptrdiff_t>(y) * targetPitch + static_cast<ptrdiff_t>(x) * targetBytes;
  }
};

void Triangle(const Context& c, const Vertex& a, const Vertex& b, const Vertex& d, uint32_t diffuse) {
  const Vertex* v[3] = {&a, &b, &d};
  std::sort(v, v + 3, [](const Vertex* l, const Vertex* r) { return Before(*l, *r); });
  const Vertex& top = *v[0];
  const Vertex& mid = *v[1];
  const Vertex& bottom = *v[2];
  const Rect& s = c.scissor;
  const int firstRow = CeilWithin(top.y, s.top, s.bottom);
  const int endRow = CeilWithin(bottom.y, s.top, s.bottom);
  if (firstRow >= endRow) return;

  // Twice the signed area; negative when the middle vertex lies left of the
  // long edge, which then bounds the rows on the right.
  const double area = (mid.x - top.x) * (bottom.y - top.y) - (bottom.x - top.x) * (mid.y - top.y);
  if (!(area != 0.0) || !std::isfinite(area)) return;
  const bool longEdgeRight = area < 0.0;
  const Edge longEdge(top, bottom);
  const Edge upper(top, mid);
  const Edge lower(mid, bottom);

  // Texture coordinates: gradients and the value at (scissor left, first row).
  int64_t u0 = 0, v0 = 0, dudx = 0, dudy = 0, dvdx = 0, dvdy = 0;
  if (c.pipeline.textured) {
    auto gradients = [&](double ta, double tb, double tc, int64_t* start, int64_t* gx, int64_t* gy) {
      const double dx = ((tb - ta) * (bottom.y - top.y) - (tc - ta) * (mid.y - top.y)) / area;
      const double dy = ((tc - ta) * (mid.x - top.x) - (tb - ta) * (bottom.x - top.x)) / area;
      *gx = ToFixed(dx, kStepLimit);
      *gy = ToFixed(dy, kStepLimit);
      *start = ToFixed(ta + (s.left - top.x) * dx + (firstRow - top.y) * dy, kStartLimit);
    };
    gradients(top.u, mid.u, bottom.u, &u0, &dudx, &dudy);
    gradients(top.v, mid.v, bottom.v, &v0, &dvdx, &dvdy);
  }

  const Shade shade = pixels3d::makeShade(c.pipeline, diffuse);
  for (int y = firstRow; y < endRow; ++y) {
    const double cy = y;
    const Edge& shortEdge = cy < mid.y ? upper : lower;
    const double left = longEdgeRight ? shortEdge.at(cy) : longEdge.at(cy);
    const double right = longEdgeRight ? longEdge.at(cy) : shortEdge.at(cy);
    const int x0 = CeilWithin(left, s.left, s.right);
    const int x1 = CeilWithin(right, s.left, s.right);
    if (x0 >= x1) continue;
    const int64_t col = x0 - s.left;
    const int64_t row = y - firstRow;
    c.span(c.pipeline, shade,
           Span{c.at(x0, y), x1 - x0, u0 + col * dudx + row * dudy, v0 + col * dvdx + row * dvdy, dudx, dvdx});
  }
}

// Positions within +-2^20 keep the edges of a rectangle's two triangles
// exact enough that its rows cover what they cover; texel coordinates that
// are, like the positions, multiples of 1/256 make every sum of the
// triangle set-up exact, so that the rows sample what they sample.
bool Near(double x) { return std::fabs(x) <= 1048576.0; }
bool Exact(double x) {
  const double scaled = x * 256.0;
  return Near(x) && scaled == std::floor(scaled);
}

bool Same(const Vertex& a, const Vertex& b) {
  return a.x == b.x && a.y == b.y && a.u == b.u && a.v == b.v && a.diffuse == b.diffuse;
}

// The quad (tl, tr, bl, br) drawn as two triangles over its diagonal from
// tr to bl, the second coloured `secondDiffuse`, when it is an unscaled
// axis-aligned rectangle facing the viewer: its rows, copied when the draw
// allows.  False when it is not such a quad.
bool Rectangle(const Context& c, const Vertex& tl, const Vertex& tr, const Vertex& bl, const Vertex& br,
               uint32_t secondDiffuse) {
  if (c.job->genericOnly) return false;
  if (!(tl.y == tr.y && tl.x == bl.x && br.x == tr.x && br.y == bl.y && tr.x > tl.x && bl.y > tl.y)) return false;
  if (tl.diffuse != secondDiffuse || !Near(tl.x) || !Near(tl.y) || !Near(br.x) || !Near(br.y)) return false;
  const Pipeline& p = c.pipeline;
  if (p.textured) {
    if (!(tl.u == bl.u && tr.u == br.u && tl.v == tr.v && bl.v == br.v)) return false;
    if (tr.u - tl.u != tr.x - tl.x || bl.v - tl.v != bl.y - tl.y) return false;
    if (!Exact(tl.x) || !Exact(tl.y) || !Exact(br.x) || !Exact(br.y) || !Exact(tl.u) || !Exact(tl.v) ||
        !Exact(br.u) || !Exact(br.v)) {
      return false;
    }
  }
  const Rect& s = c.scissor;
  const int x0 = CeilWithin(tl.x, s.left, s.right);
  const int x1 = CeilWithin(tr.x, s.left, s.right);
  const int y0 = CeilWithin(tl.y, s.top, s.bottom);
  const int y1 = CeilWithin(bl.y, s.top, s.bottom);
  if (x0 >= x1 || y0 >= y1) return true;
  const Shade shade = pixels3d::makeShade(p, tl.diffuse);
  const int count = x1 - x0;
  // Texel coordinates at the centre of (x0, y0), exact as the triangles'
  // are; down the rows v grows by one texel exactly.
  const int64_t one = ToFixed(1.0, kStepLimit);
  const int64_t u = ToFixed(tl.u + (x0 - tl.x), kStartLimit);
  int64_t v = ToFixed(tl.v + (y0 - tl.y), kStartLimit);
  const pixels3d::RowPlan rows = pixels3d::chooseRow(p, shade, false);
  const int64_t tx = u >> 32;
  const bool columnsInside = rows.row != nullptr && tx >= 0 && tx + count <= p.textureWidth;
  uint8_t* dest = c.at(x0, y0);
  for (int y = y0; y < y1; ++y, dest += c.targetPitch, v += one) {
    const int64_t ty = v >> 32;
    if (columnsInside && ty >= 0 && ty < p.textureHeight) {
      rows.row(dest, p.texels + ty * p.texturePitch + tx * p.texture.bytes, count, p.key, rows.alpha);
    } else {
      c.span(p, shade, Span{dest, count, u, v, p.textured ? one : 0, 0});
    }
  }
  return true;
}

bool Finite(const Vertex& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v); }

// Culls by the screen-space winding of (a, b, d) and draws the rest.
void Assembled(const Context& c, const Vertex& a, const Vertex& b, const Vertex& d, uint32_t diffuse) {
  if (!Finite(a) || !Finite(b) || !Finite(d)) return;
  const double cross = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
  if (cross == 0.0) return;
  if (c.cullCounterClockwise && cross < 0.0) return;
  Triangle(c, a, b, d, diffuse);
}

Pipeline MakePipeline(const DrawJob& job) {
  Pipeline p;
  p.target = pixels3d::describeLayout(job.target->format());
  auto render = [&](RenderState3D s) { return job.render[static_cast<int>(s)]; };
  auto stage = [&](StageState3D s) { return job.stage[static_cast<int>(s)]; };
  if (job.texture != nullptr) {
    p.textured = true;
    p.texels = job.texture->rowPointer(0);
    p.texturePitch = job.texture->pitch();
    p.textureWidth = job.texture->width();
    p.textureHeight = job.texture->height();
    p.texture = pixels3d::describeLayout(job.texture->format());
    p.keyed = render(RenderState3D::ColorKeyEnable) != 0 && job.texture->hasColorKey();
    p.key = job.texture->colorKey() & p.texture.colorMask;
  }
  p.blend = render(RenderState3D::BlendEnable) != 0;
  p.source = static_cast<Blend3D>(render(RenderState3D::SourceBlend));
  p.dest = static_cast<Blend3D>(render(RenderState3D::DestBlend));
  p.colorOp = static_cast<TextureOp3D>(stage(StageState3D::ColorOp));
  p.colorArg[0] = static_cast<TextureArg3D>(stage(StageState3D::ColorArg1));
  p.colorArg[1] = static_cast<TextureArg3D>(stage(StageState3D::ColorArg2));
  p.alphaOp = static_cast<TextureOp3D>(stage(StageState3D::AlphaOp));
  p.alphaArg[0] = static_cast<TextureArg3D>(stage(StageState3D::AlphaArg1));
  p.alphaArg[1] = static_cast<TextureArg3D>(stage(StageState3D::AlphaArg2));
  pixels3d::finishPipeline(p);
  return p;
}

}  // namespace

int draw(const DrawJob& job) {
  Context c;
  c.job = &job;
  c.pipeline = MakePipeline(job);
  c.span = pixels3d::chooseSpan(c.pipeline, job.genericOnly);
  const Viewport3D& vp = job.viewport;
  c.scissor = intersect(Rect{vp.x, vp.y, addClamped(vp.x, vp.width), addClamped(vp.y, vp.height)},
                        Rect{0, 0, job.target->width(), job.target->height()});
  c.targetPixels = job.target->rowPointer(0);
  c.targetPitch = job.target->pitch();
  c.targetBytes = job.target->format().bytesPerPixel();
  c.cullCounterClockwise = job.render[static_cast<int>(RenderState3D::CullMode)] ==
                           static_cast<uint32_t>(Cull3D::CounterClockwise);

  const size_t stride = job.vertexLayout == kVertexScreenColorTexture ? 28 : 20;
  const bool textured = c.pipeline.textured;
  const double width = c.pipeline.textureWidth;
  const double height = c.pipeline.textureHeight;
  auto vertex = [&](int i) {
    const uint8_t* p = job.vertices + static_cast<size_t>(i) * stride;
    Vertex v{ReadFloat(p), ReadFloat(p + 4), 0.0, 0.0, ReadWord(p + 16)};
    if (textured) {
      v.u = static_cast<double>(ReadFloat(p + 20)) * width;
      v.v = static_cast<double>(ReadFloat(p + 24)) * height;
    }
    return v;
  };

  int triangles = 0;
  if (c.scissor.empty()) return 0;
  if (job.type == Primitive3D::TriangleList) {
    const int count = job.count / 3;
    for (int t = 0; t < count; ++t) {
      const Vertex a = vertex(3 * t), b = vertex(3 * t + 1), d = vertex(3 * t + 2);
      ++triangles;
      // A quad as the batch writes it: (tl, tr, bl) then (br, bl, tr).
      if (t + 1 < count) {
        const Vertex e = vertex(3 * t + 3), f = vertex(3 * t + 4), g = vertex(3 * t + 5);
        if (Same(f, d) && Same(g, b) && Rectangle(c, a, b, d, e, e.diffuse)) {
          ++triangles;
          ++t;
          continue;
        }
      }
      Assembled(c, a, b, d, a.diffuse);
    }
  } else {
    for (int t = 0; t + 2 < job.count; ++t) {
      const Vertex a = vertex(t), b = vertex(t + 1), d = vertex(t + 2);
      ++triangles;
      if (t % 2 == 0 && t + 3 < job.count && Rectangle(c, a, b, d, vertex(t + 3), b.diffuse)) {
        ++triangles;
        ++t;
        continue;
      }
      // Odd triangles of a strip run the other way round.
      if (t % 2 == 0) {
        Assembled(c, a, b, d, a.diffuse);
      } else {
        Assembled(c, b, a, d, a.diffuse);
      }
    }
  }
  return triangles;
}

}  // namespace platform::raster3d
