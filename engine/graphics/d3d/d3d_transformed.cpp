// Graphs drawn transformed through the Direct3D half: stretched or mirrored
// into a rectangle, scaled and turned about a point, and mapped onto four
// free corners, each tile one quad of the vertex batch, or an 8 x 8 mesh of
// indexed strips when its corners make no parallelogram; a second method for
// integer free corners maps each half of the graph affinely and draws every
// tile at once.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/surface_table.h"

namespace {

constexpr int kMeshEdge = 8;
constexpr int kMeshIndexMax = 1000;

const SurfaceRecord* TileSurfaceRecord(const TexData* tile) {
  return tile != nullptr ? GetSurfaceRecord(tile->surface) : nullptr;
}

// The graph's first tile passes the handle test; the image state applied.
bool OpenImage(GraphRecord* graph, int trans) {
  if (graph == nullptr || GraphTileCount(graph) == 0) return false;
  if (TileSurfaceRecord(GetTexData(graph->subHandles[0])) == nullptr) return false;
  ApplyD3DImageState(graph->subHandles[0], trans);
  return true;
}

void WindowFront(float* dx, float* dy) {
  int x, y;
  GetD3DWindowFrontOffset(&x, &y);
  *dx = static_cast<float>(x);
  *dy = static_cast<float>(y);
}

void MoveToWindowFront(TexVertex* v, int count) {
  float dx, dy;
  WindowFront(&dx, &dy);
  for (int i = 0; i < count; ++i) {
    v[i].x += dx;
    v[i].y += dy;
  }
}

// The quad's corners run TL, TR, BL, BR; exchanging TR and BL turns its
// winding.
void TurnQuad(TexVertex* v) { std::swap(v[1], v[2]); }

void EndImage() {
  Direct3DState& d3d = Direct3D();
  if (d3d.endSceneAfterEachDraw) EndD3DDeviceScene(d3d.currentDevice);
}

struct Corner {
  float x, y;
};

// c1 and c2 of a quad: negative or zero both when it is mirrored.
template <class Point>
void Windings(const Point p[4], float* c1, float* c2) {
  *c1 = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
  *c2 = (p[2].x - p[3].x) * (p[1].y - p[3].y) - (p[1].x - p[3].x) * (p[2].y - p[3].y);
}

// Whether the four points all lie beyond one edge of the box from (left,
// top) to (right, bottom): such a quad cannot reach the target.
template <class Point>
bool AllBeyondOneEdge(const Point q[4], float left, float top, float right, float bottom) {
  auto all = [&](auto test) { return test(q[0]) && test(q[1]) && test(q[2]) && test(q[3]); };
  return all([&](const Point& p) { return p.x < left; }) || all([&](const Point& p) { return p.x > right; }) ||
         all([&](const Point& p) { return p.y < top; }) || all([&](const Point& p) { return p.y > bottom; });
}

// The draw target's width and height (0 without a draw screen).
void TargetSize(const DrawScreenState* screen, float* width, float* height) {
  *width = screen != nullptr ? static_cast<float>(screen->targetWidth) : 0.0f;
  *height = screen != nullptr ? static_cast<float>(screen->targetHeight) : 0.0f;
}

// The opening the free-corner draws share: the image state applied, the
// corners q moved to the window front as p, and the viewport applied.  1
// to draw on; else the draw's answer (-1 refused, 0 nothing to draw).
int OpenFreeQuad(const Corner q[4], GraphRecord* graph, int trans, Corner p[4]) {
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr || graph == nullptr) return -1;
  if (d3d.softwareTarget || D3DDrawAreaEmpty()) return 0;
  BeginD3DDeviceScene(d3d.currentDevice);
  if (!OpenImage(graph, trans)) return -1;
  float dx, dy;
  WindowFront(&dx, &dy);
  float width, height;
  TargetSize(d3d.drawScreen, &width, &height);
  for (int c = 0; c < 4; ++c) p[c] = Corner{q[c].x + dx, q[c].y + dy};
  if (AllBeyondOneEdge(p, dx, dy, width + dx, height + dy)) return 0;
  ApplyD3DViewport();
  return 1;
}

// A quad of the vertex batch with the texture already set: corners with
// the window offset and their texture coordinates.
void QueueQuad(const Corner p[4], const float u[4], const float v[4], uint32_t colour, bool mirrored, int device) {
  TexVertex* q = ReserveD3DQuad(device);
  if (q == nullptr) return;
  for (int c = 0; c < 4; ++c) q[c] = TexVertex{p[c].x, p[c].y, 0.0f, 1.0f, colour, u[c], v[c]};
  if (mirrored) TurnQuad(q);
  CommitD3DQuad(device);
}

// One tile on a quadrilateral whose corners already include the window
// offset: one quad when it is a parallelogram within a pixel, else a mesh.
void DrawD3DModiQuad(const Corner p[4], int handle) {
  const TexData* tile = GetTexData(handle);
  const SurfaceRecord* s = TileSurfaceRecord(tile);
  if (s == nullptr) return;
  const int device = Direct3D().currentDevice;
  SetD3DDeviceTexture(s->surface, device);
  int parallel = 0;
  if (std::fabs((p[1].x - p[0].x) - (p[3].x - p[2].x)) < 1.0f &&
      std::fabs((p[1].y - p[0].y) - (p[3].y - p[2].y)) < 1.0f) {
    ++parallel;
  }
  if (std::fabs((p[2].x - p[0].x) - (p[3].x - p[1].x)) < 1.0f &&
      std::fabs((p[2].y - p[0].y) - (p[3].y - p[1].y)) < 1.0f) {
    ++parallel;
  }
  const uint32_t colour = D3DImageColor();
  float c1, c2;
  Windings(p, &c1, &c2);
  const bool mirrored = c1 <= 0.0f && c2 <= 0.0f;
  if (parallel == 2) {
    const float u[4] = {tile->corners[0].u, tile->corners[1].u, tile->corners[2].u, tile->corners[3].u};
    const float v[4] = {tile->corners[0].v, tile->corners[1].v, tile->corners[2].v, tile->corners[3].v};
    QueueQuad(p, u, v, colour, mirrored, device);
    return;
  }
  TexVertex mesh[kMeshEdge * kMeshEdge];
  const float steps = static_cast<float>(kMeshEdge - 1);
  const float leftStepX = (p[2].x - p[0].x) / steps, leftStepY = (p[2].y - p[0].y) / steps;
  const float rightStepX = (p[3].x - p[1].x) / steps, rightStepY = (p[3].y - p[1].y) / steps;
  const float u0 = tile->corners[0].u, v0 = tile->corners[0].v;
  const float uStep = (tile->corners[3].u - u0) / steps, vStep = (tile->corners[3].v - v0) / steps;
  float lx = p[0].x, ly = p[0].y, rx = p[1].x, ry = p[1].y, v = v0;
  for (int r = 0; r < kMeshEdge;
       ++r, lx += leftStepX, ly += leftStepY, rx += rightStepX, ry += rightStepY, v += vStep) {
    const float stepX = (rx - lx) / steps, stepY = (ry - ly) / steps;
    float x = lx, y = ly, u = u0;
    for (int c = 0; c < kMeshEdge; ++c, x += stepX, y += stepY, u += uStep) {
      mesh[r * kMeshEdge + c] = TexVertex{x - 0.5f, y - 0.5f, 0.0f, 1.0f, colour, u, v};
    }
  }
  DrawD3DQuadMesh(mesh, kMeshEdge, kMeshEdge, device, mirrored ? 1 : 0);
}

void DrawStrip(D3DDeviceRecord* r, const TexVertex* v, int count) {
  CallD3DDevice(r, [&](platform::Device3D& d) {
    return d.drawPrimitive(platform::Primitive3D::TriangleStrip, platform::kVertexScreenColorTexture, v, count);
  });
}

// The affine method of the free quad: a tile corner on the top-left side of
// the graph's diagonal from bottom-left to top-right (its corner flag set)
// is placed by the map of the triangle TL, TR, BL, any other by that of
// BR, BL, TR, so the picture folds along that diagonal instead of bending
// like the mesh; each tile is drawn at once, not queued.
int DrawModiGraphAffine(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GraphRecord* graph, int trans) {
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr || graph == nullptr) return -1;
  if (d3d.softwareTarget || D3DDrawAreaEmpty()) return 0;
  const int device = d3d.currentDevice;
  BeginD3DDeviceScene(device);
  if (!OpenImage(graph, trans)) return -1;
  const double w = graph->width, h = graph->height;
  if (w == 0.0 || h == 0.0) {
    EndImage();
    return 0;
  }
  // Edge vectors in double: exact for any int corners.
  const double topX = static_cast<double>(x2) - x1, topY = static_cast<double>(y2) - y1;
  const double leftX = static_cast<double>(x3) - x1, leftY = static_cast<double>(y3) - y1;
  const double bottomX = static_cast<double>(x4) - x3, bottomY = static_cast<double>(y4) - y3;
  const double rightX = static_cast<double>(x4) - x2, rightY = static_cast<double>(y4) - y2;
  float width, height;
  TargetSize(d3d.drawScreen, &width, &height);
  const uint32_t colour = D3DImageColor();
  const int tiles = GraphTileCount(graph);
  for (int i = 0; i < tiles; ++i) {
    const TexData* tile = GetTexData(graph->subHandles[i]);
    const SurfaceRecord* s = TileSurfaceRecord(tile);
    if (s == nullptr) return -1;
    TexVertex v[4];
    for (int k = 0; k < 4; ++k) {
      const double gx = tile->corners[k].x, gy = tile->corners[k].y;
      double x, y;
      if (tile->cornerFlags[k] != 0) {
        x = x1 + gx * topX / w + gy * leftX / h;
        y = y1 + gx * topY / w + gy * leftY / h;
      } else {
        x = x4 + (gx - w) * bottomX / w + (gy - h) * rightX / h;
        y = y4 + (gx - w) * bottomY / w + (gy - h) * rightY / h;
      }
      v[k] = tile->corners[k];
      v[k].diffuse = colour;
      v[k].x = static_cast<float>(x - 0.5);
      v[k].y = static_cast<float>(y - 0.5);
    }
    if (AllBeyondOneEdge(v, 0.0f, 0.0f, width, height)) continue;
    float c1, c2;
    Windings(v, &c1, &c2);
    // A mirrored tile is turned to face the front; one whose triangles face
    // opposite ways (c1 and c2 of unlike signs) is drawn triangle by
    // triangle, the pair turned when the first faces away.
    if (c1 <= 0.0f && c2 <= 0.0f) TurnQuad(v);
    const bool split = (c1 < 0.0f && c2 > 0.0f) || (c1 > 0.0f && c2 < 0.0f);
    SetD3DDeviceTexture(s->surface, device);
    // Quads still queued were drawn before this tile.
    FlushD3DDeviceBatch(device);
    MoveToWindowFront(v, 4);
    D3DDeviceRecord* r = GetUsableD3DDevice(device);
    if (!split) {
      DrawStrip(r, v, 4);
    } else {
      if (c1 < 0.0f) TurnQuad(v);
      DrawStrip(r, v, 3);
      DrawStrip(r, v + 1, 3);
    }
  }
  EndImage();
  return 0;
}

}  // namespace

int DrawD3DQuadMesh(const TexVertex* grid, int columns, int rows, int device, int exchangeRows) {
  if (Direct3D().object == nullptr) return -1;
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr || columns < 2 || rows < 2 || 2 * columns + 2 > kMeshIndexMax) return -1;
  FlushD3DDeviceBatch(device);
  uint16_t indices[kMeshIndexMax];
  int n = 0;
  auto draw = [&] {
    CallD3DDevice(r, [&](platform::Device3D& d) {
      return d.drawIndexedPrimitive(platform::Primitive3D::TriangleStrip, platform::kVertexScreenColorTexture, grid,
                                    columns * rows, indices, n);
    });
  };
  // A strip runs down each column pair; exchanged rows wind it the other way.
  const int firstRow = exchangeRows != 0 ? 0 : 1, secondRow = exchangeRows != 0 ? 1 : 0;
  for (int strip = 0; strip + 1 < rows; ++strip) {
    if (n + 2 * columns + 2 > kMeshIndexMax) {
      draw();
      n = 0;
    } else if (n > 0) {
      indices[n++] = static_cast<uint16_t>((strip + firstRow) * columns);
    }
    for (int c = 0; c < columns; ++c) {
      indices[n++] = static_cast<uint16_t>((strip + firstRow) * columns + c);
      indices[n++] = static_cast<uint16_t>((strip + secondRow) * columns + c);
    }
    if (strip + 2 < rows) {
      indices[n] = indices[n - 1];
      ++n;
    }
  }
  if (n > 0) draw();
  return 0;
}

int G_D3D_DrawExtendGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int trans, const Rect* clip) {
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr || graph == nullptr) return -1;
  if (d3d.softwareTarget) return 0;
  if (int64_t{x2} - x1 == graph->width && int64_t{y2} - y1 == graph->height) {
    return G_D3D_DrawGraph(x1, y1, graph, trans, clip);
  }
  if (x1 == x2 || y1 == y2) return -1;
  if (clip != nullptr ? clip->empty() : D3DDrawAreaEmpty()) return 0;
  const int device = d3d.currentDevice;
  BeginD3DDeviceScene(device);
  if (!OpenImage(graph, trans)) return -1;
  const float sx = static_cast<float>(static_cast<double>(x2) - x1) / graph->width;
  const float sy = static_cast<float>(static_cast<double>(y2) - y1) / graph->height;
  const bool turned = (sx < 0.0f) != (sy < 0.0f);
  const Rect area = D3DClipArea(clip);
  const float L = area.left - 0.5f, T = area.top - 0.5f, R = area.right - 0.5f, B = area.bottom - 0.5f;
  const uint32_t colour = D3DImageColor();
  const int tiles = GraphTileCount(graph);
  for (int i = 0; i < tiles; ++i) {
    const TexData* tile = GetTexData(graph->subHandles[i]);
    const SurfaceRecord* s = TileSurfaceRecord(tile);
    if (s == nullptr) return -1;
    SetD3DDeviceTexture(s->surface, device);
    TexVertex* v = ReserveD3DQuad(device);
    if (v == nullptr) return -1;
    const float ox = s->width * sx, oy = s->height * sy;
    for (int c = 0; c < 4; ++c) {
      v[c] = tile->corners[c];
      v[c].diffuse = colour;
      v[c].x = sx * tile->corners[c].x + static_cast<float>(x1) - 0.5f;
      v[c].y = sy * tile->corners[c].y + static_cast<float>(y1) - 0.5f;
      if (v[c].x < L) {
        v[c].u += (L - v[c].x) / ox;
        v[c].x = L;
      } else if (v[c].x > R) {
        v[c].u -= (v[c].x - R) / ox;
        v[c].x = R;
      }
      if (v[c].y < T) {
        v[c].v += (T - v[c].y) / oy;
        v[c].y = T;
      } else if (v[c].y > B) {
        v[c].v -= (v[c].y - B) / oy;
        v[c].y = B;
      }
    }
    if (turned) TurnQuad(v);
    MoveToWindowFront(v, 4);
    CommitD3DQuad(device);
  }
  EndImage();
  return 0;
}

int DrawD3DGraphPart(const float x[4], const float y[4], const double part[4], GraphRecord* graph, int trans) {
  const Corner q[4] = {{x[0], y[0]}, {x[1], y[1]}, {x[2], y[2]}, {x[3], y[3]}};
  Corner p[4];
  if (const int opened = OpenFreeQuad(q, graph, trans, p); opened != 1) return opened;
  const int device = Direct3D().currentDevice;
  float c1, c2;
  Windings(p, &c1, &c2);
  const bool mirrored = c1 <= 0.0f && c2 <= 0.0f;
  const uint32_t colour = D3DImageColor();
  const double left = part[0], top = part[1], right = part[2], bottom = part[3];
  // A point of the part on the parallelogram; its own corners come out as
  // they went in, so that neighbouring parts still meet exactly.
  auto at = [&](double gx, double gy) {
    const double s = (gx - left) / (right - left), t = (gy - top) / (bottom - top);
    const double lx = (1.0 - t) * p[0].x + t * p[2].x, ly = (1.0 - t) * p[0].y + t * p[2].y;
    const double rx = (1.0 - t) * p[1].x + t * p[3].x, ry = (1.0 - t) * p[1].y + t * p[3].y;
    return Corner{static_cast<float>((1.0 - s) * lx + s * rx), static_cast<float>((1.0 - s) * ly + s * ry)};
  };
  const int tiles = GraphTileCount(graph);
  for (int i = 0; i < tiles; ++i) {
    const TexData* tile = GetTexData(graph->subHandles[i]);
    const SurfaceRecord* s = TileSurfaceRecord(tile);
    if (tile == nullptr) return -1;
    if (s == nullptr) continue;
    const TexVertex& first = tile->corners[0];
    const TexVertex& last = tile->corners[3];
    const double l = std::max(left, double{first.x}), t = std::max(top, double{first.y});
    const double r = std::min(right, double{last.x}), b = std::min(bottom, double{last.y});
    if (!(l < r && t < b)) continue;
    // The texture coordinates run evenly from the tile's first corner to
    // its last.
    auto u = [&](double gx) {
      return static_cast<float>(first.u + (gx - first.x) / (last.x - first.x) * (double{last.u} - first.u));
    };
    auto v = [&](double gy) {
      return static_cast<float>(first.v + (gy - first.y) / (last.y - first.y) * (double{last.v} - first.v));
    };
    const Corner q[4] = {at(l, t), at(r, t), at(l, b), at(r, b)};
    const float us[4] = {u(l), u(r), u(l), u(r)}, vs[4] = {v(t), v(t), v(b), v(b)};
    SetD3DDeviceTexture(s->surface, device);
    QueueQuad(q, us, vs, colour, mirrored, device);
  }
  EndImage();
  return 0;
}

int G_D3D_DrawRotaGraph(int x, int y, double scale, double angle, GraphRecord* graph, int trans, int turn) {
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr || graph == nullptr) return -1;
  if (d3d.softwareTarget) return 0;
  if (scale == 0.0) return -1;
  if (D3DDrawAreaEmpty()) return 0;
  ApplyD3DViewport();
  // Any non-zero turn mirrors left to right.
  const double f = turn != 0 ? -1.0 : 1.0;
  const int device = d3d.currentDevice;
  BeginD3DDeviceScene(device);
  if (!OpenImage(graph, trans)) return -1;
  const double s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
  const int w = graph->width, h = graph->height;
  double hw = w * 0.5, hh = h * 0.5, cx = x - 0.5, cy = y - 0.5;
  if (scale == 1.0) {
    if (w % 2 == 0 && h % 2 == 0) {
      hw = w / 2;
      hh = h / 2;
    } else {
      cx = x;
      cy = y;
      if (w % 2 == 0 && h % 2 != 0) hw -= 0.5;
      if (h % 2 == 0 && w % 2 != 0) hh -= 0.5;
    }
  }
  float width, height;
  TargetSize(d3d.drawScreen, &width, &height);
  const uint32_t colour = D3DImageColor();
  const int tiles = GraphTileCount(graph);
  for (int i = 0; i < tiles; ++i) {
    const TexData* tile = GetTexData(graph->subHandles[i]);
    const SurfaceRecord* sr = TileSurfaceRecord(tile);
    if (sr == nullptr) return -1;
    SetD3DDeviceTexture(sr->surface, device);
    TexVertex* v = ReserveD3DQuad(device);
    if (v == nullptr) return -1;
    for (int k = 0; k < 4; ++k) {
      const double X = (tile->corners[k].x - hw) * f * scale;
      const double Y = (tile->corners[k].y - hh) * scale;
      v[k] = tile->corners[k];
      v[k].diffuse = colour;
      v[k].x = static_cast<float>(X * c - Y * s + cx);
      v[k].y = static_cast<float>(X * s + Y * c + cy);
    }
    if (turn != 0) TurnQuad(v);
    if (AllBeyondOneEdge(v, 0.0f, 0.0f, width, height)) continue;
    MoveToWindowFront(v, 4);
    CommitD3DQuad(device);
  }
  EndImage();
  return 0;
}

int G_D3D_DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GraphRecord* graph, int trans,
                        const Rect* clip) {
  if (x1 == x3 && x2 == x4 && y1 == y2 && y3 == y4) return G_D3D_DrawExtendGraph(x1, y1, x4, y4, graph, trans, clip);
  // Only the viewport cuts a free quad: it is narrowed to the clip for this
  // draw.
  if (clip != nullptr && clip->empty()) return Direct3D().object == nullptr || graph == nullptr ? -1 : 0;
  const D3DClipViewport narrowed(clip);
  if (Direct3D().modiGraphMethod != 0) return DrawModiGraphAffine(x1, y1, x2, y2, x3, y3, x4, y4, graph, trans);
  auto f = [](int v) { return static_cast<float>(v); };
  return G_D3D_DrawModiGraphFloat(f(x1), f(y1), f(x2), f(y2), f(x3), f(y3), f(x4), f(y4), graph, trans);
}

namespace {

// Tiles first .. end - 1 of the graph on the free corners q (without the
// window offset).
int DrawModiTiles(const Corner q[4], GraphRecord* graph, int trans, int first, int end) {
  Corner p[4];
  if (const int opened = OpenFreeQuad(q, graph, trans, p); opened != 1) return opened;
  if (GraphTileCount(graph) == 1) {
    DrawD3DModiQuad(p, graph->subHandles[0]);
  } else {
    const float w = graph->width, h = graph->height;
    for (int i = first; i < end; ++i) {
      const TexData* tile = GetTexData(graph->subHandles[i]);
      if (tile == nullptr) return -1;
      Corner mapped[4];
      for (int c = 0; c < 4; ++c) {
        const float t = tile->corners[c].y / h, s = tile->corners[c].x / w;
        const Corner l{p[0].x + t * (p[2].x - p[0].x), p[0].y + t * (p[2].y - p[0].y)};
        const Corner r{p[1].x + t * (p[3].x - p[1].x), p[1].y + t * (p[3].y - p[1].y)};
        mapped[c] = Corner{l.x + s * (r.x - l.x), l.y + s * (r.y - l.y)};
      }
      DrawD3DModiQuad(mapped, graph->subHandles[i]);
    }
  }
  EndImage();
  return 0;
}

}  // namespace

int G_D3D_DrawModiGraphFloat(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                             GraphRecord* graph, int trans) {
  const Corner q[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
  return DrawModiTiles(q, graph, trans, 0, graph != nullptr ? GraphTileCount(graph) : 0);
}

int DrawD3DModiGraphTile(const float x[4], const float y[4], GraphRecord* graph, int tile, int trans) {
  const Corner q[4] = {{x[0], y[0]}, {x[1], y[1]}, {x[2], y[2]}, {x[3], y[3]}};
  return DrawModiTiles(q, graph, trans, tile, tile + 1);
}
