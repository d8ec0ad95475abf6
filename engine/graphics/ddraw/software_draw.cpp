// The opening steps of a software draw.  Relies on the renderer's state, its
// mask surface and the Direct3D batch and scene.
#include "engine/graphics/ddraw/software_draw.h"

#include "engine/graphics/d3d/d3d_device.h"
#include "engine/graphics/ddraw/ddraw_services.h"
#include "engine/graphics/ddraw/ddraw_state.h"

int BeginSoftwareDraw(SoftwareDraw* out, PendingBatch batch) {
  DirectDrawState& s = DirectDraw();
  *out = SoftwareDraw{&s, s.drawScreen, nullptr, ClassifyScreenLayout(s.screenBits, s.screenFormat)};
  if (s.direct3DTarget != 0) return -1;
  if (batch == PendingBatch::Draw) FlushD3DVertexBatch();
  platform::Surface* mask = s.drawScreen != nullptr && s.drawScreen->maskValid != 0 ? GetMaskSurface() : nullptr;
  out->dest = mask != nullptr ? mask : s.drawTargetSurface;
  if (s.object == nullptr || s.drawScreen == nullptr) return -1;
  if (s.endSceneBeforeSoftwareDraw != 0) EndD3DScene();
  return 0;
}
