// The opening steps of every software draw of the DirectDraw renderer (the
// image blitter, the string slot, the shape operations) before it touches a
// surface: the refusal while the draw target is a Direct3D graph, the
// pending Direct3D batch, the destination, the refusal without a DirectDraw
// object, the end of the Direct3D scene and the screen's pixel layout.
#pragma once

#include "engine/graphics/d3d_services.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "platform/pixel/pixel_layout.h"

struct SoftwareDraw {
  DirectDrawState* renderer;
  DrawScreenState* screen;
  platform::Surface* dest;  // the mask surface while masking is on, else the draw target; may be null
  PixelLayout layout;       // of the screen's pixels
};

// Whether the pending Direct3D batch is drawn first; the image blitter's
// callers have drawn it already.
enum class PendingBatch { Draw, AlreadyDrawn };

// -1 while the draw target is a graph only Direct3D renders (nothing else
// happens), or when there is no DirectDraw object or draw screen (after the
// batch was drawn); else 0 with `out` filled and the Direct3D scene ended
// when the renderer's flag asks for it.
// (Inline: it opens every small sprite's draw.)
__attribute__((always_inline)) inline int BeginSoftwareDraw(SoftwareDraw* out, PendingBatch batch) {
  DirectDrawState& s = DirectDraw();
  *out = SoftwareDraw{&s, s.drawScreen, nullptr, ClassifyScreenLayout(s.screenBits, s.screenFormat)};
  if (s.direct3DTarget != 0) [[unlikely]]
    return -1;
  if (batch == PendingBatch::Draw) FlushD3DVertexBatch();
  platform::Surface* mask = s.drawScreen != nullptr && s.drawScreen->maskValid != 0 ? GetMaskSurface() : nullptr;
  out->dest = mask != nullptr ? mask : s.drawTargetSurface;
  if (s.object == nullptr || s.drawScreen == nullptr) [[unlikely]]
    return -1;
  if (s.endSceneBeforeSoftwareDraw != 0) EndD3DScene();
  return 0;
}
