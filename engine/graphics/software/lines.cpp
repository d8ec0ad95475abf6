// The line, the rectangle outline and the line list: each line is cut to
// the draw area by the line walker, and its pixels inside the clip box go
// in order through the frame's line kernel.  A line blends with the stroke
// rules; the line list writes its raw values.
#include <cstdint>

#include "engine/graphics/d3d_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/software/frame_writers.h"
#include "engine/graphics/software/line_walker.h"
#include "engine/graphics/software_draw/software_shapes.h"

namespace {

// The line with 64-bit end points: the rectangle's edges one before x2 and
// y2 lie outside int when those are INT_MIN.
int DrawStroke(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int color) {
  SoftwareFrame frame;
  if (BeginSoftwareFrame(&frame, "G_DDraw_DrawLine") == -1) return -1;
  LineWalk walk;
  if (!ClipLine(x1, y1, x2, y2, frame.area, LineIntercepts::Exact, &walk)) return 0;
  ScaleFrameColor(&frame, color);
  // A line writes each pixel once: its blends read the destination in place.
  LockSoftwareFrame(&frame, nullptr, FlatRuleSet::Strokes);
  DrawLineInClip(frame, walk);
  EndSoftwareFrame(&frame);
  return 0;
}

}  // namespace

int G_DDraw_DrawLine(int x1, int y1, int x2, int y2, int color) { return DrawStroke(x1, y1, x2, y2, color); }

int G_DDraw_DrawRectOutline(int x1, int y1, int x2, int y2, int color) {
  DirectDrawState& s = DirectDraw();
  // Refused like every line would be, rather than answering 0 for four
  // refused lines.
  if (s.direct3DTarget != 0 || s.object == nullptr) return -1;
  if (s.endSceneBeforeSoftwareDraw != 0) EndD3DScene();
  const int64_t right = int64_t{x2} - 1, bottom = int64_t{y2} - 1;
  DrawStroke(x1, y1, x2, y1, color);
  DrawStroke(right, y1, x2, y2, color);
  DrawStroke(right, bottom, x1, y2, color);
  DrawStroke(x1, bottom, x1, y1, color);
  return 0;
}

int G_DDraw_DrawLineList(const LineRecord* lines, int count) {
  SoftwareFrame frame;
  if (BeginSoftwareFrame(&frame, "G_DDraw_DrawLine") == -1) return -1;
  // The values are stored as they stand: the copy rule of the call, its
  // colour and so its term (the colour itself) replaced line by line.
  frame.blendMode = BlendNone;
  LockSoftwareFrame(&frame, nullptr, FlatRuleSet::Strokes);
  for (int i = 0; lines != nullptr && i < count; ++i) {
    const LineRecord& line = lines[i];
    LineWalk walk;
    if (!ClipLine(line.x1, line.y1, line.x2, line.y2, frame.area, LineIntercepts::Whole, &walk)) continue;
    frame.blend.color = line.color;
    frame.blend.source = line.color;
    DrawLineInClip(frame, walk);
  }
  EndSoftwareFrame(&frame);
  return 0;
}
