// The mask's test hooks, built into the tests only.
#include "engine/graphics/ddraw/mask_testing.h"

#include <cstdlib>

#include "engine/base/engine_handle.h"
#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/ddraw/mask_state.h"

// Test hook: puts a record in use so that handles can be checked (no
// operation of the program creates masks).
int PlaceMaskRecordForTest(int slot, int check) {
  if (slot < 0 || slot >= kMaskMax) return -1;
  g_mask.records[slot] = MaskRecord{check, static_cast<uint8_t*>(std::malloc(4)), 1};
  return MakeEngineHandle(kHandleMask, check, slot);
}

// Test hook: makes a mask buffer and surface, as a mask creator would.
int CreateMaskForTest(uint32_t color, int reverse) {
  g_mask.color = color;
  g_mask.reverse = reverse;
  g_mask.exists = 1;
  return CreateMaskSurface(1, 1);
}

uint8_t* GetMaskBuffer(int* pitch) {
  if (pitch != nullptr) *pitch = g_mask.pitch;
  return g_mask.buffer;
}
