// The drawing-state operations that reach both halves of the drawing-operation
// table: blend mode, draw target, draw area, clearing; and the rectangle clamp
// every renderer uses.
#pragma once

#include "engine/base/engine_types.h"

int SetBlendMode(int mode, int param);
int SetDrawTarget(int target);
int SetDrawClipRect(int x1, int y1, int x2, int y2);
int ClearDrawTarget();
// Clamps a rectangle into bounds in place, without reordering its edges.
int ClipRect(Rect* rect, const Rect* bounds);
