// The drawing-state operations that reach both halves of the drawing-operation
// table: blend mode, draw target, draw area, clearing; the draw targets and
// blend modes they take; and the rectangle clamp every renderer uses.
#pragma once

#include <algorithm>

#include "engine/base/engine_types.h"

// Draw targets beside graph handles.
constexpr int kFrontScreen = -4;
constexpr int kBackScreen = -2;

enum BlendMode : int {
  BlendNone = 0,
  BlendAlpha = 1,
  BlendAdd = 2,
  BlendSub = 3,
  BlendMul = 4,
  BlendAddPass = 5,
  BlendTextureAlpha = 7,  // handed to the back ends, never stored
  BlendXor = 8,
};

int SetBlendMode(int mode, int param);
int SetDrawTarget(int target);
int SetDrawClipRect(int x1, int y1, int x2, int y2);
int ClearDrawTarget();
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
