// The ellipse: the entry's checks and frame, and the four figures
// (filled or outline, tall or wide) of ellipse_figures.h over the scan of
// their orientation: filled figures' spans go onto rows written once,
// outlines' points through the frame's point batch.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/shapes/ellipse_figures.h"
#include "engine/graphics/software/frame_writers.h"
#include "engine/graphics/software_draw/software_shapes.h"

namespace {

ellipsefigure::Clip FigureClip(const SoftwareFrame& frame) {
  return ellipsefigure::Clip{frame.clip.left, frame.clip.top, int64_t{frame.clip.bottom} - 1};
}

// kInside: the clip box holds every row the scan may reach.
template <bool kInside, class Scan>
void Filled(const SoftwareFrame& frame, FilledRows& rows, Scan& scan, int64_t cx, int64_t cy) {
  ellipsefigure::Filled<ellipsefigure::FinalRows::LowerThenUpper>(
      scan, cx, cy, FigureClip(frame),
      [&](int64_t row, int64_t left, int64_t right) { rows.Span<kInside>(row, left, right); });
  rows.Draw();
}

}  // namespace

int G_DDraw_DrawOval(int x, int y, int rx, int ry, int color, int fill) {
  SoftwareFrame frame;
  if (BeginSoftwareFrame(&frame, "G_DDraw_DrawOval") == -1) return -1;
  const int64_t ax = std::llabs(int64_t{rx}), ay = std::llabs(int64_t{ry});
  if (!ellipsefigure::Scannable(ax, ay)) return -1;
  const bool tall = ax < ay;

  ScaleFrameColor(&frame, color);
  // The wide outline writes the pixels of its centre row twice: its blends
  // may read a copy of its box.  The tall outline and the filled figures
  // write each pixel once.
  Rect box = ClampRectToArea(x - ax - 1, y - ay - 1, x + ax + 1, y + ay + 1, frame.area);
  LockSoftwareFrame(&frame, fill == 0 && !tall ? &box : nullptr, FlatRuleSet::Strokes);

  // A figure whose box misses the clip box is not scanned (its rows bounded
  // with room to spare).
  const Rect& c = frame.clip;
  const int64_t rowReach = tall ? 2 * ay + 2 : ay + 1;
  const bool meets = x + ax >= c.left && x - ax < c.right && y + rowReach >= c.top && y - rowReach < c.bottom;
  const bool draws = frame.blend.span != nullptr && meets;
  if (fill != 0) {
    FilledRows rows(frame);
    if (draws) {
      const bool inside = rows.Hold(x - ax, y - rowReach, x + ax, y + rowReach);
      ellipsefigure::WithScan(ax, ay, [&](auto& scan) {
        if (inside) {
          Filled<true>(frame, rows, scan, x, y);
        } else {
          Filled<false>(frame, rows, scan, x, y);
        }
      });
    }
  } else if (draws) {
    PointBatch points(frame);
    ellipsefigure::WithScan(ax, ay, [&](auto& scan) {
      ellipsefigure::Outline(scan, x, y, FigureClip(frame), [&](int64_t px, int64_t py) { points.Add(px, py); });
    });
  }
  EndSoftwareFrame(&frame);
  return 0;
}
