// Records the slots of the drawing-operation table take, in both halves:
// the pre-transformed textured vertex of every image quad, the untextured
// vertex of the shapes, the untransformed vertex of the 3D lists, the
// matrix, light and material of the 3D slots (the Direct3D half hands these
// to the device as they stand), and the points and lines of the point and
// line lists.
#pragma once

#include <cstdint>

#include "platform/device3d.h"

// Screen position (already transformed), 0xAARRGGBB colour and texture
// coordinates (texel position over the texture's size): layout 0x144.
struct TexVertex {
  float x, y;
  float z;
  float rhw;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(TexVertex) == 28, "the device reads 28-byte vertices of layout 0x144");

// The same without texture coordinates: layout 0x44.
struct ShapeVertex {
  float x, y;
  float z;
  float rhw;
  uint32_t diffuse;
};
static_assert(sizeof(ShapeVertex) == 20, "the device reads 20-byte vertices of layout 0x44");

// An untransformed vertex the device takes through its matrices: position,
// normal, 0xAARRGGBB colour and texture coordinates: layout 0x152.
struct SceneVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(SceneVertex) == 36, "the device reads 36-byte vertices of layout 0x152");

struct SceneMatrix : platform::Matrix3D {};
struct SceneLight : platform::Light3D {};
struct SceneMaterial : platform::Material3D {};

// One point of a point list: its position in draw-area pixels, a screen
// pixel value written as it stands, and an alpha that drawing does not read.
struct PointRecord {
  int x, y;
  uint32_t color;
  int alpha;
};

// One line of a line list: start and end point (the end point is not
// drawn), the screen pixel value written as it stands, and an alpha that
// drawing does not read.
struct LineRecord {
  int x1, y1, x2, y2;
  uint32_t color;
  int alpha;
};
