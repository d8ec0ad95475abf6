// The software image frame.  Relies on the opening steps of a software draw,
// the renderer's state (its piece table, work surfaces and mask surface), the
// surface table and the fatal error exit.
#include "engine/graphics/ddraw/image_frame.h"

#include "engine/graphics/ddraw/ddraw_services.h"
#include "engine/graphics/ddraw/ddraw_state.h"
#include "engine/graphics/surface_table.h"
#include "engine/system/fatal_error.h"
#include "platform/surface.h"

bool WorkCopyFits(const platform::Surface* work, const Rect& rect) {
  return work != nullptr && rect.right - rect.left <= work->width() && rect.bottom - rect.top <= work->height();
}

bool MakeWorkCopy(platform::Surface* work, platform::Surface* from, const Rect& rect) {
  if (from == nullptr || !WorkCopyFits(work, rect)) return false;
  BlitSurfaceRect(work, from, 0, 0, &rect);
  return true;
}

void* FrameLocks::Failed(const char* message) {
  UnlockAll();
  FatalErrorExit(message);
  return nullptr;
}
