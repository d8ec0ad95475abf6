// The opening steps of every software draw of the DirectDraw renderer (the
// image blitter, the string slot, the shape operations) before it touches a
// surface: the refusal while the draw target is a Direct3D graph, the
// pending Direct3D batch, the destination, the refusal without a DirectDraw
// object, the end of the Direct3D scene and the screen's pixel layout.
#pragma once

#include "engine/graphics/pixel/pixel_layout.h"

struct DirectDrawState;
struct DrawScreenState;

namespace platform {
class Surface;
}

struct SoftwareDraw {
  DirectDrawState* renderer;
  DrawScreenState* screen;
  platform::Surface* dest;  // the mask surface while masking is on, else the draw target; may be null
  ScreenLayout layout;      // of the screen's pixels
};

// Whether the pending Direct3D batch is drawn first; the image blitter's
// callers have drawn it already.
enum class PendingBatch { Draw, AlreadyDrawn };

// -1 while the draw target is a graph only Direct3D renders (nothing else
// happens), or when there is no DirectDraw object or draw screen (after the
// batch was drawn); else 0 with `out` filled and the Direct3D scene ended
// when the renderer's flag asks for it.
int BeginSoftwareDraw(SoftwareDraw* out, PendingBatch batch);
