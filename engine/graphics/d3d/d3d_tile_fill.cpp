// The tile fill of the Direct3D half: a rectangle covered by one graph
// repeated, offset, scaled and turned.  Each cell is a free quad of the
// graph, one quad for each of the graph's tiles, and a cell whose corners
// lie far off the part of it that covers the rectangle.  Cells far smaller
// than a pixel would hand the device many quads for each pixel they light,
// most of them covering no pixel centre at all, so a fill whose cells'
// quads would outnumber the pixels it covers is drawn pixel by pixel
// instead: each pixel one point, textured with the texel under its centre,
// which is the texel its cell's quad gives it.  So is a fill of a graph of
// several textures whose quads would cost more than its points, or than
// the fill of one texture with the most cells the planner takes over the
// same rectangle; where its points would too, it is refused.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/surface_table.h"
#include "engine/graphics/tile_fill.h"

namespace {

// Points handed to the device in one draw.
constexpr size_t kFillPointBlock = 1024;
// What drawing a fill costs, in nanoseconds of the processor they were
// measured on (AMD Zen 5): fitted, within 0.65 to 1.3 of each, to the
// times of 200 fills of one texture and of several (the graphs of
// bench/tile_fill_bench.cpp, upright and turned, at 1 to 1000 times the
// smallest scale taken, on 640 x 480, 1920 x 1080 and 4000 x 3000) and to
// what the device counted it drew of each.  Only their ratios matter.
// With the work reckoned below from the grid instead of counted, each of
// 240 such fills of several textures was drawn the cheaper way or refused
// as its times say, but for two drawn at 1.3 and 1.5 times the one-texture
// fill (the second 15 ms, on 640 x 480).
// Drawn cell by cell, each texture's share of every cell of the window is
// looked at, those that meet the rectangle handed to the device as a quad
// of two triangles, each triangle that holds a row's centre set up and
// walked over its rows, a span of pixels drawn on each row where it
// covers one, and every pixel written once.  Drawn a point a pixel, each
// pixel is found its texel and handed on as a point.
constexpr double kWindowCellCost = 2.0;  // a texture's share of a cell of the window looked at
constexpr double kQuadCost = 149.0;      // a quad handed to the device
constexpr double kTriangleCost = 25.5;   // a triangle set up
constexpr double kRowCost = 4.6;         // a row of pixels a triangle is walked over
constexpr double kSpanCost = 20.2;       // a span of pixels drawn on a row
constexpr double kPixelCost = 0.8;       // a pixel written by a quad
constexpr double kPointCost = 37.8;      // a pixel drawn as a point
// The quads of turned cells, their triangles, rows and spans, measured
// about a third dearer than those of upright ones.
constexpr double kTurnedCost = 1.3;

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

// What a fill drawn cell by cell hands the device: a quad for each
// texture's share of each cell that meets the clip (of a turned grid,
// measured, only about as many as meet the draw target); of their
// triangles, those that hold the centre of a row of the clip, set up; the
// rows of the clip those are walked over; and the rows where a triangle
// covers a pixel of the clip, each a span of pixels.
struct QuadWork {
  double quads = 0.0, triangles = 0.0, rows = 0.0, spans = 0.0;
};

// A cell, or one texture's share of it: a parallelogram whose top-right
// and bottom-left corners lie `right` and `down` pixels below its top-left
// one, `width` pixels wide round and of `area` pixels.
struct Share {
  double right, down, width, area;
  double Height() const { return std::fabs(right) + std::fabs(down); }
};

// The clip's size, and that of the area the shares handed on lie in.
struct Sizes {
  double w, h, targetW, targetH;
};

// Adds one texture's shares of `cells` cells that meet the clip.
void AddShares(const Share& s, const Share& cell, double cells, const Sizes& z, QuadWork* work) {
  // The quad's two triangles, split over the diagonal from its top-right
  // to its bottom-left corner, each span the quad's height where those
  // corners lie on opposite sides of the top-left one, else the larger of
  // their distances below it.
  const double a = std::fabs(s.right), b = std::fabs(s.down);
  const double triangle = s.right * s.down < 0.0 ? a + b : std::max(a, b);
  if (!(triangle > 0.0)) return;
  // The shares of the cells that meet the clip lie anywhere in the clip
  // grown by the box round a cell: so many of them meet the target, grown
  // by the box round a share, and of those so many lie across the clip's
  // rows, and across its columns.
  const double height = s.Height(), cellHeight = cell.Height();
  const double spreadW = std::min(z.targetW + s.width, z.w + cell.width);
  const double spreadH = std::min(z.targetH + height, z.h + cellHeight);
  const double quads = cells * (spreadW / (z.w + cell.width)) * (spreadH / (z.h + cellHeight));
  const double down = std::min(1.0, (z.h + height) / spreadH), across = std::min(1.0, (z.w + s.width) / spreadW);
  work->quads += quads;
  // A triangle lower than a row holds a row's centre about as often as its
  // height; it is walked over as many rows of the clip, on average, as a
  // span of its height lying anywhere it meets the clip's rows has within
  // them; and it draws on a row where it lies across the clip and its
  // width there, evenly from 0 to its widest, holds a pixel's centre.
  work->triangles += 2.0 * quads * down * std::min(1.0, triangle);
  const double rows = 2.0 * quads * down * triangle * z.h / (z.h + triangle);
  work->rows += rows;
  const double widest = s.area / triangle;
  work->spans += rows * across * (widest < 1.0 ? widest / 2.0 : 1.0 - 0.5 / widest);
}

double Width(const Rect& r) { return static_cast<double>(int64_t{r.right} - r.left); }
double Height(const Rect& r) { return static_cast<double>(int64_t{r.bottom} - r.top); }

// The clip's size, and that of the draw target, no smaller than the clip,
// for a turned grid; an upright one has every share of its cells handed on.
Sizes SizesOf(const Rect& clip, bool turned) {
  const DrawScreenState* screen = Direct3D().drawScreen;
  const double w = Width(clip), h = Height(clip);
  if (!turned || screen == nullptr) {
    constexpr double kEverywhere = std::numeric_limits<double>::infinity();
    return Sizes{w, h, kEverywhere, kEverywhere};
  }
  return Sizes{w, h, std::max(w, static_cast<double>(screen->targetWidth)),
               std::max(h, static_cast<double>(screen->targetHeight))};
}

// The cost of drawing cell by cell a window of `window` cells of
// `textures` textures, handing on `work` (turned or not), over `pixels`.
double CellsCost(double window, int textures, const QuadWork& work, bool turned, double pixels) {
  const double device =
      kQuadCost * work.quads + kTriangleCost * work.triangles + kRowCost * work.rows + kSpanCost * work.spans;
  return kWindowCellCost * window * textures + (turned ? kTurnedCost : 1.0) * device + kPixelCost * pixels;
}

// The cost of the grid's cells drawn one quad for each texture of the graph.
double CellsCostOf(const TileFillGrid& g, GraphRecord* graph) {
  // Turned by more than a hair: cos(angle + a quarter turn) is not 0 in
  // doubles, so every grid leans a little.
  const double upright = std::fabs(double{g.columnX}) + std::fabs(double{g.rowY});
  const bool turned = std::fabs(double{g.columnY}) + std::fabs(double{g.rowX}) > upright * 1e-6;
  const Sizes z = SizesOf(g.clip, turned);
  const double area = std::fabs(double{g.columnX} * g.rowY - double{g.columnY} * g.rowX);
  auto share = [&](double across, double down) {
    return Share{g.columnY * across, g.rowY * down, std::fabs(g.columnX * across) + std::fabs(g.rowX * down),
                 area * across * down};
  };
  // The cells that meet the clip: about as many as cover it grown by the
  // box round a cell.
  const Share cell = share(1.0, 1.0);
  const double cells = std::min(g.WindowCells(), (z.w + cell.width) * (z.h + cell.Height()) / area);
  QuadWork work;
  const int textures = GraphTileCount(graph);
  for (int i = 0; i < textures; ++i) {
    const TexData* tile = GetTexData(graph->subHandles[i]);
    if (tile == nullptr) break;
    AddShares(share(static_cast<double>(tile->width) / graph->width, static_cast<double>(tile->height) / graph->height),
              cell, cells, z, &work);
  }
  return CellsCost(g.WindowCells(), textures, work, turned, z.w * z.h);
}

// The cost of the fill of one texture with the most cells the planner
// takes over `clip`, upright: its window of cells of side s, as many as
// (w / s + 3) x (h / s + 3) for a w x h clip, drawn cell by cell where
// they are no more than its pixels, else a point a pixel.
double OneTextureCost(const Rect& clip) {
  const double window = TileFillWindowLimit(clip);
  const Sizes z = SizesOf(clip, false);
  const double pixels = z.w * z.h;
  if (window > pixels) return kPointCost * pixels;
  const double sum = z.w + z.h, inner = window - 9.0;
  const double side = (3.0 * sum + std::sqrt(9.0 * sum * sum + 4.0 * inner * pixels)) / (2.0 * inner);
  const Share cell{0.0, side, side, side * side};
  QuadWork work;
  AddShares(cell, cell, std::min(window, (z.w + side) * (z.h + side) / (side * side)), z, &work);
  return CellsCost(window, 1, work, false, pixels);
}

}  // namespace

D3DTileFillChoice ChooseD3DTileFillWay(const TileFillGrid& g, GraphRecord* graph) {
  // What each way hands the device: a quad for every texture of every
  // cell that may meet the rectangle, or a point for every pixel of it.
  const int textures = GraphTileCount(graph);
  const double pixels = Width(g.clip) * Height(g.clip);
  const bool fewQuads = g.WindowCells() * textures <= pixels;
  D3DTileFillChoice choice{};
  choice.cellsCost = CellsCostOf(g, graph);
  choice.pointsCost = kPointCost * pixels;
  choice.budget = OneTextureCost(g.clip);
  if (textures <= 1) {
    // The measure itself: the planner bounds its cells.
    choice.way = fewQuads ? D3DTileFillWay::Cells : D3DTileFillWay::Points;
  } else if (fewQuads && choice.cellsCost <= std::min(choice.pointsCost, choice.budget)) {
    choice.way = D3DTileFillWay::Cells;
  } else if (choice.pointsCost <= choice.budget) {
    choice.way = D3DTileFillWay::Points;
  } else {
    choice.way = D3DTileFillWay::Refused;
  }
  return choice;
}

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
  switch (ChooseD3DTileFillWay(g, graph).way) {
    case D3DTileFillWay::Cells:
      DrawFillCells(g, graph, trans);
      break;
    case D3DTileFillWay::Points:
      DrawFillPixels(g, graph, trans);
      break;
    case D3DTileFillWay::Refused:
      // Either way dearer than the fill of the most cells of one texture:
      // refused like the fills whose cells are too many to plan.
      return -1;
  }
  return 0;
}
