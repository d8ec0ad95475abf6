// The triangle: its outline as three raw-coloured lines of the line list,
// each leaving out its end point so every corner is drawn once; filled, the
// software triangle's flat spans inside the frame.
#include <cstdint>

#include "engine/graphics/d3d_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/software/raster_triangle.h"
#include "engine/graphics/software/software_frame.h"
#include "engine/graphics/software_draw/software_shapes.h"

namespace {

constexpr int kOpaque = 255;

int Outline(int x1, int y1, int x2, int y2, int x3, int y3, int color) {
  if (DirectDraw().direct3DTarget != 0) return -1;
  FlushD3DVertexBatch();
  const auto c = static_cast<uint32_t>(color);
  const LineRecord lines[3] = {
      {x1, y1, x2, y2, c, kOpaque},
      {x2, y2, x3, y3, c, kOpaque},
      {x3, y3, x1, y1, c, kOpaque},
  };
  G_DDraw_DrawLineList(lines, 3);
  return 0;
}

int Filled(int x1, int y1, int x2, int y2, int x3, int y3, int color) {
  SoftwareFrame frame;
  if (BeginSoftwareFrame(&frame, "G_DDraw_DrawTriangleShape") == -1) return -1;
  ScaleFrameColor(&frame, color);
  // Each pixel is written once: the blends read the destination in place.
  LockSoftwareFrame(&frame, nullptr, FlatRuleSet::TriangleSpan);
  // The triangle is cut to what the destination holds; its rows are
  // addressed from the first pixel held, so no address is formed outside
  // the surface.  The colour is scaled already: the spans do not scale it a
  // second time.
  const Rect& held = frame.clip;
  if (held.right > held.left && held.bottom > held.top) {
    const RasterVertex corners[3] = {{x1, y1, 0, 0}, {x2, y2, 0, 0}, {x3, y3, 0, 0}};
    const RasterTarget target{{frame.Dest(held.left, held.top), frame.destPitch, held.left, held.top},
                              {frame.Read(held.left, held.top), frame.ReadPitch(), held.left, held.top},
                              held};
    RasterTriangle(corners, nullptr, 0, target, nullptr, 0, frame.color, FlatColorScaling::AlreadyScaled);
  }
  EndSoftwareFrame(&frame);
  return 0;
}

}  // namespace

int G_DDraw_DrawTriangleShape(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill) {
  if (fill == 0) return Outline(x1, y1, x2, y2, x3, y3, color);
  return Filled(x1, y1, x2, y2, x3, y3, color);
}
