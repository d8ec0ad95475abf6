// The software image frame.  Relies on the opening steps of a software draw,
// the renderer's state (its piece table, work surfaces and mask surface), the
// surface table and the fatal error exit.
#include "engine/graphics/software_draw/image_frame.h"

#include <cstdint>

#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/surface_table.h"
#include "engine/system/fatal_error.h"
#include "platform/surface.h"

bool WorkCopyFits(const platform::Surface* work, const Rect& rect, int x, int y) {
  return work != nullptr && x >= 0 && y >= 0 && int64_t{x} + rect.right - int64_t{rect.left} <= work->width() &&
         int64_t{y} + rect.bottom - int64_t{rect.top} <= work->height();
}

bool MakeWorkCopy(platform::Surface* work, platform::Surface* from, const Rect& rect, int x, int y) {
  if (from == nullptr || !WorkCopyFits(work, rect, x, y)) return false;
  BlitSurfaceRect(work, from, x, y, &rect);
  return true;
}

void* FrameLocks::Failed(const char* message) {
  UnlockAll();
  FatalErrorExit(message);
  return nullptr;
}
