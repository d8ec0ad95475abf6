// Direct3D renderer services the rest of the engine calls.
#pragma once

#include "engine/graphics/graph_handle.h"
#include "engine/graphics/pixel_format.h"
#include "platform/surface.h"

// Starts Direct3D on the DirectDraw renderer's display and ends it.
int InitDirect3D();
int TermDirect3D();
int ReleaseDirect3D();
int ReacquireDirect3D();
// The current device, or null while there is none.
void* GetCurrentD3DDevice();
int EndD3DScene();
int FlushD3DVertexBatch();
// The texture format kind chosen for a surface's settings, the surface layout
// and the pixel format of a kind, and the layout of depth buffers.
int GetTexFormatKind(const GraphCreateSettings* settings);
platform::SurfaceFormat GetTexSurfaceFormat(int kind);
const PixelFormat* GetTexPixelFormat(int kind);
platform::SurfaceFormat GetZBufferSurfaceFormat();
