// Records the Direct3D renderer's slots take and hand to the device: the
// pre-transformed textured vertex of every image quad, the untextured
// vertex of the shapes, the untransformed vertex of the 3D lists, and the
// matrix, light and material of the 3D slots.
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
