// The drawing state that both back ends keep a pointer to: draw target and
// area, blend state and the settings that new graphs take.
#pragma once

#include <cstdint>

#include "engine/base/engine_types.h"
#include "engine/graphics/draw_state.h"

constexpr uint32_t kModulateNone = 0xFFFFFFFFu;

struct DrawScreenState {
  int drawTarget;           // -4 front screen, -2 back screen, or a graph handle
  int targetInVideoMemory;  // written by the DirectDraw draw-target slot
  Rect windowOffset;        // client area on the desktop for the front screen in window mode
  Rect drawArea;            // right and bottom exclusive, always inside the target
  int targetWidth;
  int targetHeight;
  int blendMode;
  int blendParam;
  uint32_t modulateColor;
  int maskValid;
  int maskInVideoMemory;
  // Settings for new graphs.
  int colorBitDepth;  // 0 = automatic
  int use3D;
  int drawValid;
  int alphaChFlag;
  int alphaTestFlag;
  int systemMemory;
  int transparentColor;  // 0x00RRGGBB given to new surfaces
  int ditherMode;
  int stopped;  // while non-zero, graph, font and drawing operations return at once
};
