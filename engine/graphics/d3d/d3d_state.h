// The Direct3D renderer's records: its one global state with the texture
// format table and the texture-tile table, the device records with their
// cached states and vertex batches, and the texture tiles.  Only the
// renderer and its tests include it.
#pragma once

#include <cstdint>

#include "engine/base/engine_handle.h"
#include "engine/base/engine_types.h"
#include "engine/graphics/draw_records.h"
#include "engine/graphics/draw_screen_state.h"
#include "engine/graphics/pixel_format.h"
#include "platform/device3d.h"
#include "platform/surface.h"

constexpr int kTexFormatKindCount = 9;
constexpr int kTexDataMax = 65535;
constexpr int kD3DDeviceMax = 10;
constexpr int kBatchVertexMax = 3000;  // 500 quads of six vertices
// The cached blend parameter of the alpha blending that a graph taking its
// alpha from its texture switches on in BlendNone.
constexpr int kTextureAlphaBlendParam = 256;
constexpr int kSmallestTextureEdgeFloor = 32;
constexpr int kLargestTextureEdgeDefault = 256;

// One texture format: the surface layout textures of the kind are made in,
// and its description.
struct TexFormatEntry {
  platform::SurfaceFormat surfaceFormat;
  PixelFormat pixelFormat;  // empty while bitsPerPixel is 0
};

// A tile of a Direct3D graph: where it lies in its graph, in its texture
// surface and in the source picture, and its four corners ready to draw.
struct TexData {
  int check;
  int* deleteNotify;
  uint16_t graphX, graphY;
  uint16_t textureX, textureY;
  uint16_t sourceX, sourceY;
  uint16_t width, height;
  TexVertex corners[4];  // top-left, top-right, bottom-left, bottom-right
  uint8_t cornerFlags[4];
  int ownerGraph;
  int surface;
};

using TexDataTable = HandleTable<TexData, kHandleTexture, kTexDataMax>;

struct D3DVertexBatch {
  TexVertex vertices[kBatchVertexMax];
  int count;
};

struct D3DDeviceRecord {
  int inUse;
  platform::Device3D* device;  // null after a display loss until made again
  platform::Surface* defaultTarget;
  platform::Surface* currentTarget;  // null: the default target, never yet changed
  int blendMode;
  int blendParam;
  int inScene;
  int filter;
  platform::Surface* texture;
  int textureAlpha;
  int zEnable;
  int shadeMode;
  int textureAddress;
  int perspective;
  int lighting;
  int force;
  int batching;
  D3DVertexBatch batch;
  platform::Viewport3D viewport;
  int colorKeyEnable;
};

struct Direct3DState {
  platform::Graphics3D* object;
  int currentDevice;
  int backScreenDevice;
  int initialDevice;
  int separateDeviceMode;
  platform::Device3DDescription deviceDescription;
  int smallestTextureEdge;
  int largestTextureEdge;
  TexFormatEntry texFormats[kTexFormatKindCount];
  int lastColorKeyEnable;
  int viewportApplied;
  Rect pendingDrawArea;
  TexDataTable texData;
  int endSceneAfterEachDraw;
  int softwareTarget;
  DrawScreenState* drawScreen;
  platform::Surface* screenZBuffer;
  platform::SurfaceFormat zBufferFormat;
  int zBufferRequest;
  int singleTexturePreference;
  int captureMethodPlain;
  int captureMethodAlpha;
  int modiGraphMethod;  // non-zero: integer free corners mapped affinely, not by the mesh
  int initialised;
};

// The renderer's one state, read by every draw (so the accessor is inline).
extern Direct3DState g_direct3DState;
inline Direct3DState& Direct3D() { return g_direct3DState; }
D3DDeviceRecord* D3DDeviceTable();
