// Least forms of the Direct3D renderer's services until it stands: it was
// never initialised, so there is no device and no batch; textures would be
// 32-bit with alpha, depth buffers 16-bit; no graph is a texture graph, so
// no movie frame is ever converted into one.
#include "engine/graphics/d3d/d3d_device.h"

namespace {
const PixelFormat kTextureFormat{32, 4, 8, 8, 8, 8, 16, 8, 0, 24, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u};
}

int InitDirect3D() { return -1; }
int TermDirect3D() { return 0; }
int ReleaseDirect3D() { return -1; }
int ReacquireDirect3D() { return 0; }
void* GetCurrentD3DDevice() { return nullptr; }
int EndD3DScene() { return 0; }
int FlushD3DVertexBatch() { return 0; }
int GetTexFormatKind(const GraphCreateSettings*) { return 0; }
platform::SurfaceFormat GetTexSurfaceFormat(int) { return platform::SurfaceFormat::argb8888(); }
const PixelFormat* GetTexPixelFormat(int) { return &kTextureFormat; }
platform::SurfaceFormat GetZBufferSurfaceFormat() { return platform::SurfaceFormat::depth16(); }
int TransferSurfaceToTexGraph(MovieRecord*, GraphRecord*) { return -1; }
