// The mask's buffer, settings and handle records, shared by the mask surface
// and the tests' access to it (mask_testing.h).
#pragma once

#include <cstdint>

constexpr int kMaskMax = 512;

struct MaskRecord {
  int check;
  uint8_t* data;
  int inUse;
};

// The mask's buffer and settings; its surface is g_maskSurface.
struct MaskState {
  uint8_t* buffer;
  int pitch;
  int exists;      // a buffer and surface are wanted (no operation sets it)
  uint32_t color;  // the surface's colour key and the paint of blocked pixels
  int reverse;     // 1 = clear bytes block drawing
  MaskRecord records[kMaskMax];
};

extern MaskState g_mask;
