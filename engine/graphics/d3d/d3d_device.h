// Direct3D renderer services the rest of the engine calls.
#pragma once

#include "engine/graphics/graph_handle.h"
#include "engine/graphics/pixel_format.h"
#include "platform/surface.h"

struct MovieRecord;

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
// Converts a movie's sample into the texture tiles of a Direct3D graph: 0,
// or -1 when the sample cannot be read.
int TransferSurfaceToTexGraph(MovieRecord* movie, GraphRecord* graph);
