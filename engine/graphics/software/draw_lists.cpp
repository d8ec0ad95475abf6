// DirectDraw slots that draw lists: a tile map of graphs picked by an index
// array, a tile fill of one graph repeated, offset, scaled and turned, and
// a list of points written as they stand into the locked destination.
#include <cmath>
#include <cstring>

#include "engine/graphics/d3d_services.h"
#include "engine/graphics/software_draw/ddraw_lists.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/tile_fill.h"
#include "engine/graphics/software/software_frame.h"
#include "engine/graphics/software_draw/transformed_graphs.h"

int G_DDraw_DrawTileMap(int x, int y, int columns, int rows, const int* map, int pitch, int, GraphRecord** graphs,
                        int trans) {
  FlushD3DVertexBatch();
  // The arrays' lengths are not passed: a missing array is refused, a
  // negative entry is an empty cell and a missing graph is skipped.
  if (map == nullptr || graphs == nullptr || graphs[0] == nullptr) return -1;
  const int w = graphs[0]->width, h = graphs[0]->height;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int i = map[static_cast<ptrdiff_t>(r) * pitch + c];
      if (i < 0 || graphs[i] == nullptr) continue;
      DrawOps(kDrawOpHalfDirectDraw)
          .DrawGraph(static_cast<int>(x + static_cast<int64_t>(c) * w),
                     static_cast<int>(y + static_cast<int64_t>(r) * h), graphs[i], trans, nullptr);
    }
  }
  return 0;
}

int G_DDraw_DrawTileGraph(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle,
                          GraphRecord* graph, int trans) {
  FlushD3DVertexBatch();
  if (graph == nullptr) return -1;
  // The cells are cut to the rectangle inside the draw area: a fill never
  // reaches past the area that every other draw keeps to.
  TileFillGrid g;
  if (!PlanTileFill(x1, y1, x2, y2, offsetX, offsetY, scale, angle, graph->width, graph->height,
                    &GetDrawScreenState()->drawArea, &g)) {
    return -1;
  }
  if (g.clip.empty()) return 0;
  // Turned cells go pixel by pixel: as free quads on whole-pixel corners
  // they would leave pixels where their corners meet, and cells below a few
  // pixels, undrawn.  So do cells whose float corners lie too far off to
  // place their edges.
  if (angle != 0.0 || g.reach > kTileFillCellReach) return DrawTileFillPixels(g, graph, trans);
  const DrawOpTable& half = DrawOps(kDrawOpHalfDirectDraw);
  for (int64_t r = g.firstRow; r < g.rowEnd; ++r) {
    for (int64_t k = g.firstColumn; k < g.columnEnd; ++k) {
      const TileFillCell c = g.Cell(r, k);
      if (!g.Meets(c)) continue;
      half.DrawExtendGraph(TruncatedCoordinate(c.x[0]), TruncatedCoordinate(c.y[0]), TruncatedCoordinate(c.x[1]),
                           TruncatedCoordinate(c.y[2]), graph, trans, &g.clip);
    }
  }
  return 0;
}

int G_DDraw_DrawPixel(const PointRecord* points, int count) {
  SoftwareFrame frame{};
  if (BeginSoftwareFrame(&frame, "G_DDraw_DrawPixel") != 0) return -1;
  if (points == nullptr || count <= 0) return 0;
  LockSoftwareFrame(&frame, nullptr, FlatRuleSet::SinglePixel);
  const int bytes = frame.bytesPerPixel;
  if (bytes == 1 || bytes == 2 || bytes == 4) {
    for (int i = 0; i < count; ++i) {
      const PointRecord& p = points[i];
      if (p.x < frame.clip.left || p.x >= frame.clip.right || p.y < frame.clip.top || p.y >= frame.clip.bottom)
        continue;
      const uint32_t v = p.color;
      if (bytes == 1) {
        *frame.Dest(p.x, p.y) = static_cast<uint8_t>(v);
      } else if (bytes == 2) {
        const auto word = static_cast<uint16_t>(v);
        std::memcpy(frame.Dest(p.x, p.y), &word, 2);
      } else {
        std::memcpy(frame.Dest(p.x, p.y), &v, 4);
      }
    }
  }
  EndSoftwareFrame(&frame);
  return 0;
}
