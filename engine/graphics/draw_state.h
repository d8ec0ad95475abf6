// The rectangle clamp every renderer uses.  The drawing-state operations that
// reach both halves of the drawing-operation table (blend mode, draw target,
// draw area, clearing), the draw targets and the blend modes are declared in
// engine.h.
#pragma once

#include <algorithm>

#include "engine/engine.h"
#include "engine/base/engine_types.h"

// Clamps a rectangle into bounds in place, without reordering its edges.
// Inline: every draw clips, and a call costs a small sprite more than the
// clamps.
inline int ClipRect(Rect* rect, const Rect* bounds) {
  rect->bottom = std::min(std::max(rect->bottom, bounds->top), bounds->bottom);
  rect->top = std::min(std::max(rect->top, bounds->top), bounds->bottom);
  rect->right = std::min(std::max(rect->right, bounds->left), bounds->right);
  rect->left = std::min(std::max(rect->left, bounds->left), bounds->right);
  return 0;
}
