// The surface table shared by both back ends: one record per display surface
// (an off-screen plain surface or a texture) with its settings, optional depth
// buffer, alpha buffer, colour key, reference count and nested lock state.
#pragma once

#include <cstdint>

#include "engine/base/engine_handle.h"
#include "engine/graphics/graph_handle.h"

namespace platform {
class Surface;
}

constexpr int kSurfaceMax = 65535;

struct SurfaceRecord {
  int check;
  int* deleteNotify;
  GraphCreateSettings settings;  // first byte: 1 = texture, 0 = plain surface
  uint8_t texFormatKind;
  uint8_t zBufferWanted;
  platform::Surface* surface;
  platform::Surface* zSurface;
  uint8_t* alphaBuffer;  // width x height bytes, plain surfaces with an alpha channel only
  int alphaPitch;
  int colorKey;  // 0x00RRGGBB
  uint16_t width;
  uint16_t height;
  uint16_t refCount;
  int lockPitch;
  void* lockPixels;
  int lockDepth;
};

using SurfaceHandleTable = HandleTable<SurfaceRecord, kHandleSurface, kSurfaceMax>;

int AddSurfaceData(int refCount, int width, int height, int colorKey, const GraphCreateSettings* settings);
int DeleteSurfaceHandle(int handle);
// Deletes every surface left in the table.
int DeleteAllSurfaceHandles();
int AddSurfaceRef(int handle);
int ReleaseSurfaceRef(int handle);
SurfaceRecord* GetSurfaceRecord(int handle);
int CreateSurfaceObject(int handle);
int ReleaseSurfaceObject(int handle);
int SetSurfaceZBuffer(int handle, int on);
int SetSurfaceColorKey(int handle);
// 0 when the surface was not lost; -1 when it was lost (and is now restored,
// empty) or the handle is invalid.
int RestoreSurfaceObject(int handle);
// 0 for the first lock; 1 for a nested lock (the stored pitch and pointer are
// handed out again); -1 for an invalid handle or a surface that refuses.
int LockSurface(int handle, int* pitch, void** pixels);
int UnlockSurface(int handle);
int FillSurface(int handle, int red, int green, int blue, int alpha);
