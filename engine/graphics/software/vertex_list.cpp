// The DirectDraw half's vertex list: points and lines through this half's
// point and line lists, converted in fixed blocks on the stack, and
// triangles (lists, strips and fans) through the software triangle,
// textured from a graph's first piece or filled flat in each triangle's
// first vertex colour.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/graphics/draw_records.h"
#include "engine/graphics/software_draw/ddraw_lists.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/software_draw/image_frame.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/software/raster_triangle.h"
#include "engine/graphics/software_draw/software_shapes.h"
#include "engine/graphics/surface_table.h"
#include "platform/surface.h"

namespace {

constexpr int kPointList = 1, kLineList = 2, kLineStrip = 3, kTriangleList = 4, kTriangleStrip = 5, kTriangleFan = 6;

// Records converted at a time.
constexpr int kRecordBlock = 500;

uint32_t ScreenValue(uint32_t argb) {
  return static_cast<uint32_t>(MakeScreenColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
}

// Lines from vertex first(i) to vertex first(i) + 1 for i below `lines`, in
// the colour of their first vertex.
template <class First>
int DrawLines(const TexVertex* v, int lines, First first) {
  LineRecord block[kRecordBlock];
  for (int done = 0; done < lines;) {
    const int n = std::min(kRecordBlock, lines - done);
    for (int i = 0; i < n; ++i) {
      const TexVertex& a = v[first(done + i)];
      const TexVertex& b = v[first(done + i) + 1];
      block[i] = LineRecord{TruncatedCoordinate(a.x), TruncatedCoordinate(a.y), TruncatedCoordinate(b.x),
                            TruncatedCoordinate(b.y), ScreenValue(a.diffuse),   static_cast<int>(a.diffuse >> 24)};
    }
    if (G_DDraw_DrawLineList(block, n) == -1) return -1;
    done += n;
  }
  return 0;
}

int DrawPoints(const TexVertex* v, int count) {
  PointRecord block[kRecordBlock];
  for (int done = 0; done < count;) {
    const int n = std::min(kRecordBlock, count - done);
    for (int i = 0; i < n; ++i) {
      const TexVertex& p = v[done + i];
      block[i] = PointRecord{TruncatedCoordinate(p.x), TruncatedCoordinate(p.y), ScreenValue(p.diffuse),
                             static_cast<int>(p.diffuse >> 24)};
    }
    if (G_DDraw_DrawPixel(block, n) == -1) return -1;
    done += n;
  }
  return 0;
}

constexpr const char* kDestLockMessage = "転送先サーフェスのロックに失敗しました in G_DDraw_DrawPrimitive";
constexpr const char* kSourceLockMessage = "転送元サーフェス１のロックに失敗しました in G_DDraw_DrawPrimitive";

// The triangles of a list, strip or fan, each through the software
// triangle.  The destination is read where it stands (blends read each
// pixel just before writing it); the piece is copied into work surface 2
// only when it lies on the destination's own surface.
int DrawTriangles(const TexVertex* v, int count, int type, const GraphRecord* graph, int transparent) {
  ImageFrame f{};
  if (graph != nullptr) {
    if (BeginImageFrame(&f, graph->subHandles[0], PendingBatch::Draw) != 0) return -1;
  } else if (BeginSoftwareDraw(&f.draw, PendingBatch::Draw) != 0 || f.draw.dest == nullptr) {
    return -1;
  }
  const DirectDrawState& s = *f.draw.renderer;
  const DrawScreenState& ds = *f.draw.screen;
  platform::Surface* dest = f.draw.dest;
  const int offX = ds.windowOffset.left, offY = ds.windowOffset.top;
  // The draw area, cut to what the destination holds.
  const Rect area = platform::intersect(ds.drawArea, Rect{-offX, -offY, dest->width() - offX, dest->height() - offY});
  if (area.empty()) return 0;

  platform::Surface* texelSurface = nullptr;
  bool texelsCopied = false;
  if (graph != nullptr) {
    const BmpData& piece = *f.piece;
    const Rect pieceRect{piece.surfaceX, piece.surfaceY, piece.surfaceX + piece.width, piece.surfaceY + piece.height};
    const Rect drawn{area.left + offX, area.top + offY, area.right + offX, area.bottom + offY};
    // Its frame reads every piece through a copy, in system memory too.
    texelsCopied = WorkCopyNeeded(true, f.pieceSurface, pieceRect, dest, drawn) &&
                   MakeWorkCopy(s.work2, f.pieceSurface, pieceRect);
    texelSurface = texelsCopied ? s.work2 : f.pieceSurface;
  }

  FrameLocks locks;
  int destPitch = 0, texelPitch = 0;
  auto* destPixels = static_cast<uint8_t*>(locks.Lock(dest, &destPitch, kDestLockMessage));
  if (destPixels == nullptr) return 0;
  const uint8_t* texels = nullptr;
  if (texelSurface != nullptr) {
    const uint8_t* pixels = destPixels;
    texelPitch = destPitch;
    if (texelSurface != dest) {
      pixels = static_cast<const uint8_t*>(locks.Lock(texelSurface, &texelPitch, kSourceLockMessage));
      if (pixels == nullptr) return 0;
    }
    const BmpData& piece = *f.piece;
    texels = texelsCopied ? pixels
                          : pixels + static_cast<ptrdiff_t>(piece.surfaceY) * texelPitch +
                                static_cast<ptrdiff_t>(piece.surfaceX) * (s.screenBits / 8);
  }
  const RasterTarget target{PixelRows{destPixels, destPitch, -offX, -offY},
                            ReadRows{destPixels, destPitch, -offX, -offY}, area};

  const double width = graph != nullptr ? graph->width : 0.0, height = graph != nullptr ? graph->height : 0.0;
  auto corner = [&](const TexVertex& p) {
    return RasterVertex{TruncatedCoordinate(p.x), TruncatedCoordinate(p.y), TruncatedCoordinate(width * p.u),
                        TruncatedCoordinate(height * p.v)};
  };
  // Untextured, a triangle is filled with its first vertex's colour, as the
  // 3D device's flat shading fills it.
  auto triangle = [&](const TexVertex& a, const TexVertex& b, const TexVertex& c) {
    const RasterVertex corners[3] = {corner(a), corner(b), corner(c)};
    RasterTriangle(corners, graph, transparent, target, texels, texelPitch,
                   graph != nullptr ? 0 : ScreenValue(a.diffuse), FlatColorScaling::BySpan);
  };
  if (type == kTriangleList) {
    for (int i = 0; i + 2 < count; i += 3) triangle(v[i], v[i + 1], v[i + 2]);
  } else if (type == kTriangleStrip) {
    for (int i = 0; i + 2 < count; ++i) triangle(v[i], v[i + 1], v[i + 2]);
  } else {
    for (int i = 1; i + 1 < count; ++i) triangle(v[0], v[i], v[i + 1]);
  }
  locks.UnlockAll();
  return 0;
}

}  // namespace

int G_DDraw_DrawPrimitive(const TexVertex* vertices, int count, int type, GraphRecord* graph, int transparent) {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr) return -1;
  if (graph != nullptr && s.bmpData.Get(graph->subHandles[0]) == nullptr) return -1;
  // A count of 0 or less, or a type the device does not know, draws nothing.
  if (vertices == nullptr || count <= 0) return 0;
  switch (type) {
    case kPointList:
      return DrawPoints(vertices, count);
    case kLineList:
      return DrawLines(vertices, count / 2, [](int i) { return 2 * i; });
    case kLineStrip:
      return DrawLines(vertices, count - 1, [](int i) { return i; });
    case kTriangleList:
    case kTriangleStrip:
    case kTriangleFan:
      return DrawTriangles(vertices, count, type, graph, transparent);
    default:
      return 0;
  }
}
