// The single pixel: blended in place with the exact rules, never through a
// copy of the destination.
#include "engine/graphics/software/software_frame.h"
#include "engine/graphics/software_draw/software_shapes.h"

int G_DDraw_DestPixel(int x, int y, int color) {
  SoftwareFrame frame;
  if (BeginSoftwareFrame(&frame, "G_DDraw_DestPixel") == -1) return -1;
  const Rect& a = frame.area;
  if (x < a.left || x >= a.right || y < a.top || y >= a.bottom) return -1;
  ScaleFrameColor(&frame, color);
  LockSoftwareFrame(&frame, nullptr, FlatRuleSet::SinglePixel);
  const Rect& c = frame.clip;
  if (x >= c.left && x < c.right && y >= c.top && y < c.bottom)
    DrawFlatSpan(frame.blend, frame.Dest(x, y), frame.Read(x, y), 1);
  EndSoftwareFrame(&frame);
  return 0;
}
