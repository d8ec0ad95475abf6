// The tile fill of the Direct3D half: a rectangle covered by one graph
// repeated, offset, scaled and turned.  Each cell is a free quad of the
// graph, one quad for each of the graph's tiles, and a cell whose corners
// lie far off the part of it that covers the rectangle.  Cells far smaller
// than a pixel would hand the device many quads for each pixel they light,
// most of them covering no pixel centre at all, so a fill whose cells'
// quads would outnumber the pixels it covers, or the quads of the
// one-texture fill with the most cells, is drawn pixel by pixel instead:
// each pixel one point, textured with the texel under its centre, which is
// the texel its cell's quad gives it.  A fill too large for either is
// refused.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/surface_table.h"
#include "engine/graphics/tile_fill.h"

namespace {

// Points handed to the device in one draw.
constexpr size_t kFillPointBlock = 1024;
// The most quads a fill hands the device, a quad for each texture of each
// cell: as many as the one-texture fill with the most cells the planner
// takes, so that no fill of a graph of many textures costs more than that
// one on any screen.  A graph's textures cut each row of a cell into
// several spans, each a call of the device's pixel loop, so a graph of
// several textures has half of it (bench/tile_fill_bench.cpp).
constexpr double kQuadsMax = 1124.0 * 1124.0;
constexpr double kSplitQuadsMax = kQuadsMax / 2;
// The most points a fill drawn pixel by pixel hands the device: they cost
// about as much as kQuadsMax quads (bench/tile_fill_bench.cpp).
constexpr double kPointsMax = 4.0 * kQuadsMax;

// A tile of the graph: the part of the graph it shows, where that part
// lies in its texture, and its points waiting to be drawn.
struct TilePoints {
  double left, top, right, bottom;  // in the graph
  double textureX, textureY;        // the texel position of (left, top)
  double textureWidth, textureHeight;
  platform::Surface* texture;
  std::vector<TexVertex> points;

  bool Holds(double x, double y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The graph's tiles that drawing a cell draws: those up to the first
// invalid handle, less any without a surface.
std::vector<TilePoints> TilesOf(GraphRecord* graph) {
  std::vector<TilePoints> tiles;
  const int count = GraphTileCount(graph);
  for (int i = 0; i < count; ++i) {
    const TexData* tile = GetTexData(graph->subHandles[i]);
    if (tile == nullptr) break;
    const SurfaceRecord* s = GetSurfaceRecord(tile->surface);
    if (s == nullptr) continue;
    const TexVertex& tl = tile->corners[0];
    const TexVertex& br = tile->corners[3];
    const double width = s->width, height = s->height;
    tiles.push_back(TilePoints{tl.x, tl.y, br.x, br.y, tl.u * width, tl.v * height, width, height, s->surface, {}});
  }
  return tiles;
}

void DrawTilePoints(TilePoints& tile, int device) {
  if (tile.points.empty()) return;
  SetD3DDeviceTexture(tile.texture, device);
  CallD3DDevice(GetUsableD3DDevice(device), [&](platform::Device3D& d) {
    return d.drawPrimitive(platform::Primitive3D::PointList, platform::kVertexScreenColorTexture, tile.points.data(),
                           static_cast<int>(tile.points.size()));
  });
  tile.points.clear();
}

// Every pixel of the fill's rectangle as a point.  The pixels do not
// overlap, so the points are drawn tile by tile.
void DrawFillPixels(const TileFillGrid& g, GraphRecord* graph, int trans) {
  Direct3DState& d3d = Direct3D();
  if (d3d.softwareTarget || D3DDrawAreaEmpty()) return;
  const int device = d3d.currentDevice;
  BeginD3DDeviceScene(device);
  // A cell is not drawn at all when the first tile has no surface.
  std::vector<TilePoints> tiles = TilesOf(graph);
  if (tiles.empty() || ApplyD3DImageState(graph->subHandles[0], trans) != 0) return;
  ApplyD3DViewport();
  // Quads still queued were drawn before this fill.
  FlushD3DDeviceBatch(device);
  int dx = 0, dy = 0;
  GetD3DWindowFrontOffset(&dx, &dy);
  const uint32_t colour = D3DImageColor();
  size_t last = 0;
  const auto columns = static_cast<size_t>(int64_t{g.clip.right} - g.clip.left);
  std::vector<int> texelsX(columns), texelsY(columns);
  for (int y = g.clip.top; y < g.clip.bottom; ++y) {
    // A cell's quad covers a pixel whose centre (x, y) it holds.
    g.TexelsOfRow(y, g.clip.left, g.clip.right, texelsX.data(), texelsY.data());
    for (size_t i = 0; i < columns; ++i) {
      const int gx = texelsX[i], gy = texelsY[i];
      if (gx < 0) continue;
      if (!tiles[last].Holds(gx, gy)) {
        const auto found =
            std::find_if(tiles.begin(), tiles.end(), [&](const TilePoints& t) { return t.Holds(gx, gy); });
        if (found == tiles.end()) continue;
        last = static_cast<size_t>(found - tiles.begin());
      }
      TilePoints& t = tiles[last];
      // The centre of the texel under the pixel: a float texture coordinate
      // there never rounds onto a neighbour, nor past the tile's last texel
      // onto texels the tile does not show.
      const double u = t.textureX + (gx - t.left) + 0.5;
      const double v = t.textureY + (gy - t.top) + 0.5;
      if (t.points.empty()) t.points.reserve(kFillPointBlock);
      const int x = g.clip.left + static_cast<int>(i);
      t.points.push_back(TexVertex{static_cast<float>(x + dx), static_cast<float>(y + dy), 0.0f, 1.0f, colour,
                                   static_cast<float>(u / t.textureWidth), static_cast<float>(v / t.textureHeight)});
      if (t.points.size() == kFillPointBlock) DrawTilePoints(t, device);
    }
  }
  for (TilePoints& t : tiles) DrawTilePoints(t, device);
  if (d3d.endSceneAfterEachDraw) EndD3DDeviceScene(device);
}

// Every cell that meets the fill's rectangle as a free quad.  Cells whose
// corners lie far off are handed on as the part of them that covers the
// rectangle: the device's float corners would no longer place their edges
// to the pixel.
void DrawFillCells(const TileFillGrid& g, GraphRecord* graph, int trans) {
  // The cells are free quads, which only the viewport cuts: it is narrowed
  // for them all at once, so that their quads still share one batch.
  const D3DClipViewport narrowed(&g.clip);
  if (g.reach > kTileFillCellReach) {
    g.ForEachPart([&](const TileFillPart& p) {
      const double texels[4] = {p.left, p.top, p.right, p.bottom};
      DrawD3DGraphPart(p.corners.x, p.corners.y, texels, graph, trans);
    });
    return;
  }
  const int tiles = GraphTileCount(graph);
  if (tiles == 1) {
    for (int64_t r = g.firstRow; r < g.rowEnd; ++r) {
      for (int64_t k = g.firstColumn; k < g.columnEnd; ++k) {
        const TileFillCell c = g.Cell(r, k);
        if (g.Meets(c))
          G_D3D_DrawModiGraphFloat(c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2], c.x[3], c.y[3], graph, trans);
      }
    }
    return;
  }
  // Of a graph of several textures, each texture's share of every cell in
  // turn: the cells do not overlap, so the order changes no pixel, and the
  // quads of one texture go to the device in one batch, not one a batch.
  for (int i = 0; i < tiles; ++i) {
    for (int64_t r = g.firstRow; r < g.rowEnd; ++r) {
      for (int64_t k = g.firstColumn; k < g.columnEnd; ++k) {
        const TileFillCell c = g.Cell(r, k);
        if (g.Meets(c)) DrawD3DModiGraphTile(c.x, c.y, graph, i, trans);
      }
    }
  }
}

}  // namespace

int G_D3D_DrawTileGraph(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle,
                        GraphRecord* graph, int trans) {
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr || graph == nullptr) return -1;
  const DrawScreenState* screen = d3d.drawScreen;
  // Cut to the rectangle inside the draw area, as in the DirectDraw half.
  TileFillGrid g;
  if (!PlanTileFill(x1, y1, x2, y2, offsetX, offsetY, scale, angle, graph->width, graph->height,
                    screen != nullptr ? &screen->drawArea : nullptr, &g)) {
    return -1;
  }
  if (g.clip.empty()) return 0;
  // What each way hands the device: a quad for every tile of every cell
  // that may meet the rectangle, or a point for every pixel of it.
  const int tiles = GraphTileCount(graph);
  const double quads = g.WindowCells() * tiles;
  const double pixels = static_cast<double>(int64_t{g.clip.right} - g.clip.left) *
                        static_cast<double>(int64_t{g.clip.bottom} - g.clip.top);
  if (quads <= std::min(pixels, tiles == 1 ? kQuadsMax : kSplitQuadsMax)) {
    DrawFillCells(g, graph, trans);
  } else if (pixels <= kPointsMax) {
    DrawFillPixels(g, graph, trans);
  } else {
    // Neither way within what the fill of the most cells of one texture
    // costs: refused like the fills whose cells are too many to plan.
    return -1;
  }
  return 0;
}
