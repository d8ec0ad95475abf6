// Direct3D renderer services the rest of the engine calls: its start, end,
// release and re-acquisition around a display loss, the current device,
// the scene and the pending vertex batch that must reach a surface before
// anything else touches it, the texture formats, and a movie frame copied
// into a graph's tiles.
#pragma once

#include "engine/graphics/graph_handle.h"
#include "engine/graphics/pixel_format.h"
#include "platform/surface.h"

namespace platform {
class Device3D;
}
struct MovieRecord;

// Starts Direct3D on the DirectDraw renderer's display and ends it.
int InitDirect3D();
int TermDirect3D();
int ReleaseDirect3D();
int ReacquireDirect3D();
// The current device, or null while there is none.
platform::Device3D* GetCurrentD3DDevice();
int EndD3DScene();
int FlushD3DVertexBatch();

// Texture formats: the kind chosen for a surface's settings (0 to 5), the
// surface layout and the description of a kind, and the depth buffers'.
int GetTexFormatKind(const GraphCreateSettings* settings);
platform::SurfaceFormat GetTexSurfaceFormat(int kind);
const PixelFormat* GetTexPixelFormat(int kind);
const PixelFormat* GetTexPixelFormatForRequest(const GraphCreateSettings* settings);
const PixelFormat* GetTexPixelFormatByFlags(int alphaCh, int alphaTest, int is32Bit, int drawValid);
platform::SurfaceFormat GetZBufferSurfaceFormat();

// Whether the tiles a graph of the Direct3D half is cut into, with the
// device's texture sizes, fit the handles its record holds; false after a
// log line.
bool GraphFitsTextureTiles(const GraphRecord* graph);

// Copies the movie's current frame into each tile of a Direct3D graph;
// -1 when its sample surface cannot be locked.
int TransferSurfaceToTexGraph(MovieRecord* movie, GraphRecord* graph);
