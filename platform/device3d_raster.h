// The 3D device's rasteriser, inside the layer: primitive assembly,
// culling, the scan conversion of triangles into spans of covered pixels,
// and the rows of unscaled axis-aligned quads.
#pragma once

#include <cstdint>

#include "platform/device3d.h"

namespace platform::raster3d {

struct DrawJob {
  Surface* target = nullptr;
  Surface* texture = nullptr;  // null: every texel is opaque white
  Viewport3D viewport;
  const uint32_t* render = nullptr;  // indexed by RenderState3D
  const uint32_t* stage = nullptr;   // indexed by StageState3D
  Primitive3D type = Primitive3D::TriangleList;
  uint32_t vertexLayout = kVertexScreenColor;
  const uint8_t* vertices = nullptr;
  int count = 0;
  bool genericOnly = false;
};

// Draws the job into its target; the number of triangles assembled.
int draw(const DrawJob& job);

}  // namespace platform::raster3d
