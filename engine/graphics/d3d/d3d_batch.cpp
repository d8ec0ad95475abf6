// The vertex batch: quads queued per device as triangle lists and drawn
// when a state changes, a quad does not fit, the scene ends or a surface is
// about to be touched; the image state of a graph; graphs drawn unscaled
// tile by tile, cut at the draw area by moving texture coordinates; and the
// filled box, which joins the batch.
#include <algorithm>

#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/surface_table.h"

namespace {

// Positions are already in screen pixels, so the window offset and the cut at the draw area are
// worked out here before the vertices reach the device.
constexpr uint32_t kLayout = platform::kVertexScreenColorTexture;

// `count` is a number of vertices, not of triangles: 4 for one strip quad, a multiple of 6 for the
// batched list.
void DrawVertices(D3DDeviceRecord* r, platform::Primitive3D type, int count) {
  CallD3DDevice(r, [&](platform::Device3D& d) { return d.drawPrimitive(type, kLayout, r->batch.vertices, count); });
}

// Adds the window offset when drawing onto the front screen of a window.
void OffsetForWindowFront(TexVertex* v) {
  const DrawScreenState* s = Direct3D().drawScreen;
  if (s == nullptr || IsDrawingOnWindowFront() == 0) return;
  for (int i = 0; i < 4; ++i) {
    v[i].x += static_cast<float>(s->windowOffset.left);
    v[i].y += static_cast<float>(s->windowOffset.top);
  }
}

// The clamp keeps the value within one byte, because D3DImageColor shifts it into the top byte; a
// blendParam of 300 gives 255 and -5 gives 0.
uint32_t AlphaOfDrawing() {
  const DrawScreenState* s = Direct3D().drawScreen;
  if (s == nullptr || s->blendMode == BlendNone) return 255;
  return static_cast<uint32_t>(std::clamp(s->blendParam, 0, 255));
}

}  // namespace

// An empty batch counts as success; -1 means only that the device is not usable.
int FlushD3DDeviceBatch(int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  if (r->batch.count != 0) {
    DrawVertices(r, platform::Primitive3D::TriangleList, r->batch.count);
    r->batch.count = 0;
  }
  return 0;
}

int FlushD3DVertexBatch() {
  // Every software draw asks first; without Direct3D there is no device to look up.
  if (Direct3D().object == nullptr) return -1;
  return FlushD3DDeviceBatch(Direct3D().currentDevice);
}

// Hands out room for four corners without advancing the count. Only CommitD3DQuad does that, so a
// reservation that is never committed costs nothing and the next call returns the same place.
TexVertex* ReserveD3DQuad(int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return nullptr;
  if (r->batching == 0) return r->batch.vertices;
  // Six vertices are needed although the caller fills four, since the commit adds two more. The
  // flush sets the count to 0, so the pointer must be taken after it.
  if (r->batch.count + 6 > kBatchVertexMax) FlushD3DDeviceBatch(device);
  return r->batch.vertices + r->batch.count;
}

// Must follow ReserveD3DQuad on the same device, with the corners filled in the order top left,
// top right, bottom left, bottom right.
int CommitD3DQuad(int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  if (r->batching == 0) {
    DrawVertices(r, platform::Primitive3D::TriangleStrip, 4);
    r->batch.count = 0;
    return 0;
  }
  TexVertex* v = r->batch.vertices + r->batch.count;
  // Turns the strip order into two list triangles, 0-1-2 and 3-2-1, which share the diagonal and
  // wind the same way.
  v[4] = v[2];
  v[5] = v[1];
  r->batch.count += 6;
  return 0;
}

// Alpha goes in the top byte over the modulating colour: alpha 128 with modulate 0xFF8040 gives
// 0x80FF8040.
uint32_t D3DImageColor() {
  const DrawScreenState* s = Direct3D().drawScreen;
  const uint32_t modulate = s != nullptr ? s->modulateColor : kModulateNone;
  return AlphaOfDrawing() << 24 | (modulate & 0xFFFFFFu);
}

// The first tile's surface settings stand for the whole graph, so this runs once per graph and not
// per tile.
int ApplyD3DImageState(int firstTile, int trans) {
  Direct3DState& d3d = Direct3D();
  const TexData* tile = GetTexData(firstTile);
  const SurfaceRecord* s = tile != nullptr ? GetSurfaceRecord(tile->surface) : nullptr;
  if (s == nullptr) return -1;
  const int current = d3d.currentDevice;
  // A surface with alphaTestFlag 1 does without the colour key whatever `trans` says. The last key
  // is remembered so that an unchanged one makes no device call.
  const int key = s->settings.alphaTestFlag == 1 ? 0 : trans;
  if (key != d3d.lastColorKeyEnable) {
    if (GetUsableD3DDevice(current) != nullptr) SetD3DDeviceColorKeyEnable(key, current);
    d3d.lastColorKeyEnable = key;
  }
  // With an alpha test the texture's alpha follows `trans`; without one it follows the alpha
  // channel flag alone.
  const int p = s->settings.alphaTestFlag != 0 ? (trans != 0 ? 1 : 0) : (s->settings.alphaChFlag != 0 ? 1 : 0);
  const DrawScreenState* screen = d3d.drawScreen;
  if (screen != nullptr && screen->blendMode != BlendNone) {
    SetD3DDeviceBlendMode(screen->blendMode, screen->blendParam, current);
  } else {
    ApplyD3DBlendNone(p != 0);
  }
  const D3DDeviceRecord* initial = GetD3DDeviceRecord(d3d.initialDevice);
  const int alpha = (s->settings.alphaChFlag | s->settings.alphaTestFlag) != 0 ? 1 : 0;
  if (initial != nullptr && alpha != initial->textureAlpha) SetD3DDeviceBlendMode(BlendTextureAlpha, p, current);
  return 0;
}

// Leaves BlendNone and BlendXor as they are, and also a blend that already carries the
// texture-alpha parameter when that is wanted, so drawing similar graphs in a row does not switch
// modes.
void ApplyD3DBlendNone(bool textureAlpha) {
  const int device = Direct3D().currentDevice;
  const D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr || r->blendMode == BlendNone || r->blendMode == BlendXor) return;
  if (textureAlpha && r->blendParam == kTextureAlphaBlendParam) return;
  SetD3DDeviceBlendMode(BlendNone, 0, device);
}

int G_D3D_DrawGraph(int x, int y, GraphRecord* graph, int trans, const Rect* clip) {
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr || graph == nullptr) return -1;
  // Nothing to draw is success here, unlike a missing graph or Direct3D object.
  if (d3d.softwareTarget || (clip != nullptr ? clip->empty() : D3DDrawAreaEmpty())) return 0;
  const int device = d3d.currentDevice;
  BeginD3DDeviceScene(device);
  // Pixel centres meet texel centres.
  const float fx = static_cast<float>(x) - 0.5f;
  const float fy = static_cast<float>(y) - 0.5f;
  const int tiles = GraphTileCount(graph);
  if (tiles == 0 || GetTexData(graph->subHandles[0]) == nullptr) return -1;
  ApplyD3DImageState(graph->subHandles[0], trans);
  const Rect area = D3DClipArea(clip);
  const float left = static_cast<float>(area.left), top = static_cast<float>(area.top);
  const float right = static_cast<float>(area.right), bottom = static_cast<float>(area.bottom);
  const uint32_t color = D3DImageColor();
  for (int i = 0; i < tiles; ++i) {
    const TexData* tile = GetTexData(graph->subHandles[i]);
    if (tile == nullptr) return -1;
    const SurfaceRecord* s = GetSurfaceRecord(tile->surface);
    if (s == nullptr) return -1;
    // The texture is set before the quad is reserved: a state change can flush the batch, which
    // would leave an earlier reservation pointing past the new count.
    SetD3DDeviceTexture(s->surface, device);
    TexVertex* v = ReserveD3DQuad(device);
    if (v == nullptr) return -1;
    const float w = s->width, h = s->height;
    for (int c = 0; c < 4; ++c) {
      v[c] = tile->corners[c];
      v[c].diffuse = color;
      v[c].x = fx + v[c].x;
      v[c].y = fy + v[c].y;
      // Drawing is unscaled, so one pixel is 1/w of the texture. With left 0, x -10 and a tile
      // starting at 0 on a surface 64 wide, the corner at -10.5 moves to 0 and u grows by 10.5/64.
      if (v[c].x < left) {
        v[c].u += (left - v[c].x) / w;
        v[c].x = left;
      } else if (v[c].x > right) {
        v[c].u -= (v[c].x - right) / w;
        v[c].x = right;
      }
      if (v[c].y < top) {
        v[c].v += (top - v[c].y) / h;
        v[c].y = top;
      } else if (v[c].y > bottom) {
        v[c].v -= (v[c].y - bottom) / h;
        v[c].y = bottom;
      }
    }
    // A tile wholly outside the draw area is not drawn.
    if (v[0].x == v[3].x || v[0].y == v[3].y) continue;
    // Comes after the cut, because the draw area is compared with coordinates that do not yet
    // include the window offset.
    OffsetForWindowFront(v);
    CommitD3DQuad(device);
  }
  if (d3d.endSceneAfterEachDraw) EndD3DDeviceScene(device);
  return 0;
}

int G_D3D_DrawFillBox(int x1, int y1, int x2, int y2, int color) {
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr) return -1;
  if (d3d.softwareTarget) return DrawOps(kDrawOpHalfDirectDraw).DrawFillBox(x1, y1, x2, y2, color);
  // The corners may come in either order. Right and bottom are exclusive, so x1 equal to x2 draws
  // nothing.
  Rect box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  if (d3d.drawScreen != nullptr) ClipRect(&box, &d3d.drawScreen->drawArea);
  if (box.left == box.right || box.top == box.bottom) return 0;
  const int device = d3d.currentDevice;
  SetD3DDeviceTexture(nullptr, device);
  BeginD3DDeviceScene(device);
  const uint32_t diffuse = D3DShapeColor(color);
  TexVertex* v = ReserveD3DQuad(device);
  if (v == nullptr) return -1;
  const float l = static_cast<float>(box.left), t = static_cast<float>(box.top);
  const float r = static_cast<float>(box.right), b = static_cast<float>(box.bottom);
  // No half-pixel shift as for graphs: there are no texels to line up, and the texture coordinates
  // stay 0 because no texture is set.
  v[0] = TexVertex{l, t, 0.0f, 1.0f, diffuse, 0.0f, 0.0f};
  v[1] = TexVertex{r, t, 0.0f, 1.0f, diffuse, 0.0f, 0.0f};
  v[2] = TexVertex{l, b, 0.0f, 1.0f, diffuse, 0.0f, 0.0f};
  v[3] = TexVertex{r, b, 0.0f, 1.0f, diffuse, 0.0f, 0.0f};
  OffsetForWindowFront(v);
  CommitD3DQuad(device);
  if (d3d.endSceneAfterEachDraw) EndD3DDeviceScene(device);
  return 0;
}
