// The 3D side of a display: a software device that draws flat-shaded,
// optionally textured points, lines and triangles, pre-transformed or taken
// through its world, view and projection matrices, straight into the memory
// of software surfaces, with the render and texture-stage states a renderer
// sets, the render target and the viewport that scissors every primitive,
// an optional 16-bit depth test, scenes, and a same-format copy between
// textures.  No threads, no GPU.
//
// Rules every draw follows:
// - pixel centres lie at integer coordinates; a pixel is covered when its
//   centre is inside the triangle, a centre on a left or top edge is in, on
//   a right or bottom edge out; edges shared by two triangles are worked out
//   alike in both, so a mesh has no seams and no overlaps;
// - a textured triangle (whose texture coordinates span an area) takes its
//   left and top edges in its texture instead: a centre on an edge is in
//   where the texel under it lies inside the triangle, so that a quad
//   turned or mirrored covers the pixel centres its own texels hold,
//   texels [0, w) x [0, h) of a w x h picture, never the texel beyond;
// - the colour of a triangle is that of its first vertex (flat shading);
//   texture coordinates are interpolated affinely and held to those of the
//   triangle's corners (a coordinate equal to the greatest takes the texel
//   below it); texel k spans [k, k + 1) and point sampling takes
//   floor(u x width), held to the texture;
// - channels are widened to 8 bits as c x 255 / (2^w - 1) and stored back by
//   truncation; modulate is (a x b + 127) / 255; blending is
//   min(255, (s x Fs + d x Fd + 127) / 255) per channel; without a texture
//   the texel is opaque white;
// - culling looks at the sign of (v1 - v0) x (v2 - v0) on the screen, odd
//   triangles of a strip reversed; zero-area and non-finite triangles draw
//   nothing;
// - a point lights the pixel nearest to it; a line runs between the pixels
//   nearest to its end points: max(|dx|, |dy|) pixels stepped from the
//   start with an error accumulator, the end point left out, each pixel
//   scissored;
// - linear filtering weighs the four texels around (u x width - 0.5,
//   v x height - 0.5), held to the texture's edges;
// - with depth enabled and a depth surface attached to the target, a pixel
//   is drawn when its depth (0 to 65535) is at most the stored one, which
//   it then replaces.
//
// Faults: "device3d.open", "device3d.create", "device3d.viewport",
// "device3d.draw", "device3d.load".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/surface.h"

namespace platform {

class DisplayDevice;

enum class Result3D {
  Ok,
  InvalidParams,  // a value or surface the device does not take
  OutsideScene,   // a draw between scenes
  Busy,           // a surface of the call is locked
  Lost,           // a surface of the call lost its memory
  Failed,         // an injected failure
};

// --- what the device offers ----------------------------------------------------

enum class Device3DKind {
  Rasterising,   // takes transformed vertices only
  Transforming,  // also transforms and lights
};

constexpr uint32_t kRenders16Bits = 1u << 0;
constexpr uint32_t kRenders32Bits = 1u << 1;

struct Device3DDescription {
  Device3DKind kind;
  char name[32];
  uint32_t renderDepths;  // kRenders16Bits | kRenders32Bits
  bool powerOfTwoTextures;
  bool squareOnlyTextures;
  uint32_t minTextureWidth;
  uint32_t minTextureHeight;
  uint32_t maxTextureWidth;
  uint32_t maxTextureHeight;
};

struct DepthFormat3D {
  int depthBits;
  int stencilBits;  // 0 for a pure depth format
  SurfaceFormat surfaceFormat;
};

// What the device offers.
struct Device3DProfile {
  std::vector<Device3DDescription> devices;
  std::vector<DepthFormat3D> depthFormats;
  std::vector<SurfaceFormat> textureFormats;
};
Device3DProfile defaultDevice3DProfile();

// Texture formats beside the surface formats of surface.h.
namespace texformat {
SurfaceFormat argb1555();
SurfaceFormat argb4444();
}  // namespace texformat

// --- states ----------------------------------------------------------------------

enum class RenderState3D {
  Lighting,            // 0 or 1
  TexturePerspective,  // 0 only
  ShadeMode,           // Shade3D
  BlendEnable,         // 0 or 1
  SourceBlend,         // Blend3D
  DestBlend,           // Blend3D
  ColorKeyEnable,      // 0 or 1
  DepthEnable,         // 0 or 1: test against the target's depth surface
  CullMode,            // Cull3D
  Ambient,             // 0xAARRGGBB
  Count,
};

enum class StageState3D {
  Address,    // TextureAddress3D
  MagFilter,  // Filter3D
  MinFilter,  // Filter3D
  ColorOp,    // TextureOp3D: Modulate only
  ColorArg1,  // TextureArg3D
  ColorArg2,
  AlphaOp,  // TextureOp3D
  AlphaArg1,
  AlphaArg2,
  Count,
};

enum class Shade3D : uint32_t { Flat = 1 };
enum class Cull3D : uint32_t { None = 0, CounterClockwise = 1 };
enum class Blend3D : uint32_t { Zero, One, SourceAlpha, InvSourceAlpha, InvDestColor, SourceColor };
enum class TextureAddress3D : uint32_t { Clamp = 3 };
enum class Filter3D : uint32_t { Point = 0, Linear = 1 };
enum class TextureOp3D : uint32_t { Modulate, SelectArg1, SelectArg2 };
enum class TextureArg3D : uint32_t { Texture, Diffuse };

struct Viewport3D {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  float minZ = 0.0f;
  float maxZ = 1.0f;
};

// Transforms, lights and material are kept for transforming draws.
enum class Transform3D { World, View, Projection };
struct Matrix3D {
  float m[4][4];
};
struct Color3D {
  float r, g, b, a;
};
struct Vector3D {
  float x, y, z;
};
enum class LightType3D : uint32_t { Point = 1, Spot = 2, Directional = 3 };
struct Light3D {
  LightType3D type;
  Color3D diffuse, specular, ambient;
  Vector3D position, direction;
  float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};
constexpr int kMaxLights3D = 4096;  // light indices run 0 .. 4095
struct Material3D {
  Color3D diffuse, ambient, specular, emissive;
  float power;
};

// --- primitives --------------------------------------------------------------------

enum class Primitive3D : uint32_t {
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
  TriangleFan = 6,
};

// Vertex layouts: position (x, y, z, 1/w) already on the screen and a
// 0xAARRGGBB colour (20 bytes), and the same with u, v (28 bytes); and a
// position (x, y, z) that the device transforms by world x view x
// projection, a normal (lighting stays off, so it is not read), the colour
// and u, v (36 bytes).
constexpr uint32_t kVertexScreenColor = 0x44;
constexpr uint32_t kVertexScreenColorTexture = 0x144;
constexpr uint32_t kVertexScene = 0x152;

// --- the device ----------------------------------------------------------------------

class Device3D {
 public:
  ~Device3D();
  Device3D(const Device3D&) = delete;
  Device3D& operator=(const Device3D&) = delete;

  const Device3DDescription& description() const { return description_; }
  // Calls `visit` with each texture format until it returns false.
  template <typename Visit>
  void enumerateTextureFormats(Visit visit) const {
    for (const SurfaceFormat& f : textureFormats_) {
      if (!visit(f)) return;
    }
  }

  // A surface made with the RenderTarget cap; the device holds a reference.
  Result3D setRenderTarget(Surface* target);
  Surface* renderTarget() const { return target_; }
  // Any positive size; draws are scissored to it and to the target.
  Result3D setViewport(const Viewport3D& viewport);
  const Viewport3D& viewport() const { return viewport_; }

  Result3D setRenderState(RenderState3D state, uint32_t value);
  uint32_t renderState(RenderState3D state) const { return render_[static_cast<int>(state)]; }
  // Texture stage 0.
  Result3D setStageState(StageState3D state, uint32_t value);
  uint32_t stageState(StageState3D state) const { return stage_[static_cast<int>(state)]; }
  // The texture of stage 0 (null for none); the device holds a reference.
  Result3D setTexture(Surface* texture);
  Surface* texture() const { return texture_; }

  Result3D setTransform(Transform3D which, const Matrix3D& matrix);
  Result3D setLight(int index, const Light3D& light);
  Result3D enableLight(int index, bool on);
  Result3D setMaterial(const Material3D& material);

  Result3D beginScene();
  // Ends the scene; a target that is the display's primary surface is shown.
  Result3D endScene();
  bool inScene() const { return inScene_; }

  // Draws `count` vertices of the layout as the primitive; refused outside a
  // scene, Busy while the target or the texture is locked, Lost when one of
  // them lost its memory.
  Result3D drawPrimitive(Primitive3D type, uint32_t vertexLayout, const void* vertices, int count);
  // The same with the vertices picked by 16-bit indices; refused when an
  // index is not below `vertexCount`.
  Result3D drawIndexedPrimitive(Primitive3D type, uint32_t vertexLayout, const void* vertices, int vertexCount,
                                const uint16_t* indices, int indexCount);

  // Copies a rectangle between two textures of one format.
  Result3D load(Surface& dest, Point destPoint, Surface& source, const Rect& sourceRect);

 private:
  friend class Graphics3D;
  Device3D(DisplayDevice& display, const Device3DDescription& description, std::vector<SurfaceFormat> textureFormats);
  Result3D draw(Primitive3D type, uint32_t vertexLayout, const void* vertices, int vertexCount, const uint16_t* indices,
                int count);

  DisplayDevice* display_;
  Device3DDescription description_;
  std::vector<SurfaceFormat> textureFormats_;
  Surface* target_ = nullptr;
  Surface* texture_ = nullptr;
  Viewport3D viewport_;
  uint32_t render_[static_cast<int>(RenderState3D::Count)] = {};
  uint32_t stage_[static_cast<int>(StageState3D::Count)] = {};
  Matrix3D transforms_[3] = {};
  std::vector<Light3D> lights_;
  std::vector<bool> lightsOn_;
  Material3D material_ = {};
  bool inScene_ = false;
};

// The 3D interface of a display device; it must not outlive the display
// device, and the devices it makes must not outlive it.
class Graphics3D {
 public:
  // Null when refused.
  static Graphics3D* open(DisplayDevice& display);
  ~Graphics3D() = default;
  Graphics3D(const Graphics3D&) = delete;
  Graphics3D& operator=(const Graphics3D&) = delete;

  // Calls `visit` with each device kind until it returns false.
  template <typename Visit>
  void enumerateDevices(Visit visit) const {
    for (const Device3DDescription& d : profile_.devices) {
      if (!visit(d)) return;
    }
  }
  template <typename Visit>
  void enumerateDepthFormats(Visit visit) const {
    for (const DepthFormat3D& f : profile_.depthFormats) {
      if (!visit(f)) return;
    }
  }

  // A device of the kind on a render-target surface, with the states a new
  // device starts with; *out is deleted by its owner.
  Result3D createDevice(Device3DKind kind, Surface* target, Device3D** out);

 private:
  explicit Graphics3D(DisplayDevice& display);
  DisplayDevice* display_;
  Device3DProfile profile_;
};

}  // namespace platform
