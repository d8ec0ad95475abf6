// Tile maps and the vertex-list slots of the Direct3D half: a grid of graphs
// picked by an index array, and the caller's own pre-transformed or
// untransformed vertices handed to the device, plain or indexed, with a
// graph's first tile as the texture or none.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/surface_table.h"

namespace {

constexpr int kVertexBlock = 1000;

struct ScreenShift {
  int x, y;
};

// The texture and image state of a list: the graph's first tile, or none.
bool SetListTexture(GraphRecord* graph, int trans, int device) {
  if (graph == nullptr) {
    SetD3DDeviceTexture(nullptr, device);
    return true;
  }
  const TexData* tile = GraphTileCount(graph) != 0 ? GetTexData(graph->subHandles[0]) : nullptr;
  const SurfaceRecord* s = tile != nullptr ? GetSurfaceRecord(tile->surface) : nullptr;
  if (s == nullptr) return false;
  ApplyD3DImageState(graph->subHandles[0], trans);
  SetD3DDeviceTexture(s->surface, device);
  return true;
}

ScreenShift WindowFrontOffset() {
  ScreenShift shift{0, 0};
  GetD3DWindowFrontOffset(&shift.x, &shift.y);
  return shift;
}

void Offset(TexVertex* v, int count, ScreenShift offset) {
  for (int i = 0; i < count; ++i) {
    v[i].x += static_cast<float>(offset.x);
    v[i].y += static_cast<float>(offset.y);
  }
}

void DrawOnDevice(int device, platform::Primitive3D type, uint32_t layout, const void* vertices, int count) {
  CallD3DDevice(GetUsableD3DDevice(device),
                [&](platform::Device3D& d) { return d.drawPrimitive(type, layout, vertices, count); });
}

// The caller's vertices moved by the offset in copies of at most 1000,
// cut where the primitive allows: whole triangles and lines, strips
// overlapping by what joins them (an even count for triangle strips, so
// that every triangle keeps its turn), fans restarting from their centre.
void DrawMovedBlocks(int device, platform::Primitive3D type, const TexVertex* vertices, int count, ScreenShift offset) {
  using P = platform::Primitive3D;
  TexVertex block[kVertexBlock];
  int size = kVertexBlock, overlap = 0;
  switch (type) {
    case P::TriangleList:
      size = 999;
      break;
    case P::LineStrip:
      overlap = 1;
      break;
    case P::TriangleStrip:
      overlap = 2;
      break;
    case P::TriangleFan:
      overlap = 1;
      break;
    default:
      break;
  }
  const bool fan = type == P::TriangleFan;
  int start = 0;
  while (start < count) {
    int n = 0;
    if (fan && start > 0) block[n++] = vertices[0];
    const int take = std::min(count - start, size - n);
    std::copy(vertices + start, vertices + start + take, block + n);
    n += take;
    Offset(block, n, offset);
    DrawOnDevice(device, type, platform::kVertexScreenColorTexture, block, n);
    if (start + take >= count) break;
    start += take - overlap;
  }
}

// Steps shared by the four list slots up to the draw: -1 without Direct3D,
// 0 (and no draw) while the target is a system-memory graph, else the
// viewport, the scene, the pending batch and the texture; `ready` false when
// the graph's tile is not valid.
int OpenList(GraphRecord* graph, int trans, bool* ready) {
  *ready = false;
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr) return -1;
  if (d3d.softwareTarget || D3DDrawAreaEmpty()) return 0;
  const int device = d3d.currentDevice;
  ApplyD3DViewport();
  BeginD3DDeviceScene(device);
  if (!SetListTexture(graph, trans, device)) return -1;
  // Quads still queued were drawn before this list.
  FlushD3DDeviceBatch(device);
  *ready = true;
  return 0;
}

int CloseList() {
  Direct3DState& d3d = Direct3D();
  if (d3d.endSceneAfterEachDraw) EndD3DDeviceScene(d3d.currentDevice);
  return 0;
}

int DrawIndexed(uint32_t layout, const void* vertices, int vertexCount, int primitiveType, const uint16_t* indices,
                int indexCount) {
  const int device = Direct3D().currentDevice;
  CallD3DDevice(GetUsableD3DDevice(device), [&](platform::Device3D& d) {
    return d.drawIndexedPrimitive(static_cast<platform::Primitive3D>(primitiveType), layout, vertices, vertexCount,
                                  indices, indexCount);
  });
  return CloseList();
}

}  // namespace

int G_D3D_DrawTileMap(int x, int y, int columns, int rows, const int* map, int pitch, int, GraphRecord** graphs,
                      int trans) {
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr) return -1;
  if (d3d.softwareTarget) return 0;
  if (map == nullptr || graphs == nullptr || graphs[0] == nullptr) return -1;
  if (D3DDrawAreaEmpty()) return 0;
  BeginD3DDeviceScene(d3d.currentDevice);
  GraphRecord* first = graphs[0];
  if (GraphTileCount(first) == 0 || GetTexData(first->subHandles[0]) == nullptr) return -1;
  ApplyD3DImageState(first->subHandles[0], trans);
  const int w = first->width, h = first->height;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int i = map[static_cast<ptrdiff_t>(r) * pitch + c];
      // A negative entry is an empty cell; a missing graph is skipped.
      if (i < 0 || graphs[i] == nullptr) continue;
      G_D3D_DrawGraph(static_cast<int>(x + static_cast<int64_t>(c) * w),
                      static_cast<int>(y + static_cast<int64_t>(r) * h), graphs[i], trans);
    }
  }
  return 0;
}

int G_D3D_DrawPrimitive(const TexVertex* vertices, int vertexCount, int primitiveType, GraphRecord* graph, int trans) {
  bool ready = false;
  const int opened = OpenList(graph, trans, &ready);
  if (!ready) return opened;
  const int device = Direct3D().currentDevice;
  const auto type = static_cast<platform::Primitive3D>(primitiveType);
  const ScreenShift offset = WindowFrontOffset();
  if ((offset.x != 0 || offset.y != 0) && vertices != nullptr && vertexCount > 0 && primitiveType >= 1 &&
      primitiveType <= 6) {
    // The caller's array stays as it was.
    DrawMovedBlocks(device, type, vertices, vertexCount, offset);
  } else {
    DrawOnDevice(device, type, platform::kVertexScreenColorTexture, vertices, vertexCount);
  }
  return CloseList();
}

int G_D3D_DrawIndexedPrimitive(const TexVertex* vertices, int vertexCount, int primitiveType, const uint16_t* indices,
                               int indexCount, GraphRecord* graph, int trans) {
  bool ready = false;
  const int opened = OpenList(graph, trans, &ready);
  if (!ready) return opened;
  const ScreenShift offset = WindowFrontOffset();
  if ((offset.x != 0 || offset.y != 0) && vertices != nullptr && vertexCount > 0) {
    // Indices reach any vertex: the whole array is copied once.
    std::vector<TexVertex> moved(vertices, vertices + vertexCount);
    Offset(moved.data(), vertexCount, offset);
    return DrawIndexed(platform::kVertexScreenColorTexture, moved.data(), vertexCount, primitiveType, indices,
                       indexCount);
  }
  return DrawIndexed(platform::kVertexScreenColorTexture, vertices, vertexCount, primitiveType, indices, indexCount);
}

int G_D3D_DrawScenePrimitive(const SceneVertex* vertices, int vertexCount, int primitiveType, GraphRecord* graph,
                             int trans) {
  bool ready = false;
  const int opened = OpenList(graph, trans, &ready);
  if (!ready) return opened;
  DrawOnDevice(Direct3D().currentDevice, static_cast<platform::Primitive3D>(primitiveType), platform::kVertexScene,
               vertices, vertexCount);
  return CloseList();
}

int G_D3D_DrawSceneIndexedPrimitive(const SceneVertex* vertices, int vertexCount, int primitiveType,
                                    const uint16_t* indices, int indexCount, GraphRecord* graph, int trans) {
  bool ready = false;
  const int opened = OpenList(graph, trans, &ready);
  if (!ready) return opened;
  return DrawIndexed(platform::kVertexScene, vertices, vertexCount, primitiveType, indices, indexCount);
}
