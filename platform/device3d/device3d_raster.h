// The 3D device's rasteriser, inside the layer: primitive assembly (points,
// lines and triangles, indexed or not), the transform of untransformed
// vertices with the near-plane clip, culling, the scan conversion of
// triangles into spans of covered pixels, the depth test, and the rows of
// unscaled axis-aligned quads.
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
  int vertexCount = 0;
  const uint16_t* indices = nullptr;  // null: the vertices in their order
  int count = 0;                      // vertices (or indices) assembled
  // World x view x projection, for untransformed vertices.
  double transform[4][4] = {};
  // The depth surface tested and written, or null.
  Surface* depth = nullptr;
  bool genericOnly = false;
};

struct DrawCounts {
  int triangles = 0;
  int lines = 0;
  int points = 0;
};

// Draws the job into its target; what was assembled.
DrawCounts draw(const DrawJob& job);

}  // namespace platform::raster3d
