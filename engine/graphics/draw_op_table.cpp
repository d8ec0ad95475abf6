// The two halves of the drawing-operation table and their empty start.
#include "engine/graphics/draw_op_table.h"

#include <cstddef>

namespace {

#define DRAW_OP_COUNT(number, name, params) +1
static_assert((0 DRAW_OP_SLOTS(DRAW_OP_COUNT)) == kDrawOpSlotCount, "the table has 55 slots");
#undef DRAW_OP_COUNT

#define DRAW_OP_POSITION(number, name, params) \
  static_assert(offsetof(DrawOpTable, name) == (number) * sizeof(DrawOpTable{}.name), "slot " #number " is " #name);
DRAW_OP_SLOTS(DRAW_OP_POSITION)
#undef DRAW_OP_POSITION

template <typename... Args>
void FillEmpty(int (*&slot)(Args...)) {
  slot = &EmptyDrawSlot<Args...>;
}

// Until a Direct3D back end is installed, its half answers slot 0 with -1:
// Direct3D is not started, so no graph is given to that half.
int Direct3DNotStarted(DrawScreenState*) { return -1; }

DrawOpTable EmptyHalf(int half) {
  DrawOpTable t = MakeEmptyDrawOpTable();
  if (half == kDrawOpHalfDirect3D) t.ResetGraphs = &Direct3DNotStarted;
  return t;
}

}  // namespace

DrawOpTable g_drawOpHalves[2] = {EmptyHalf(kDrawOpHalfDirectDraw), EmptyHalf(kDrawOpHalfDirect3D)};

DrawOpTable MakeEmptyDrawOpTable() {
  DrawOpTable t;
#define DRAW_OP_FILL(number, name, params) FillEmpty(t.name);
  DRAW_OP_SLOTS(DRAW_OP_FILL)
#undef DRAW_OP_FILL
  return t;
}

void InstallDrawOpTable(int half, const DrawOpTable& table) {
  g_drawOpHalves[half == kDrawOpHalfDirect3D ? 1 : 0] = table;
}

void ResetDrawOpTables() {
  g_drawOpHalves[0] = EmptyHalf(kDrawOpHalfDirectDraw);
  g_drawOpHalves[1] = EmptyHalf(kDrawOpHalfDirect3D);
}
