// The graphics core's one global record with its graph and surface tables and
// the drawing state, the settings that new graphs take, and the start and end
// of the graphics manager.
#pragma once

#include "engine/engine.h"
#include "engine/font/font_record.h"
#include "engine/graphics/draw_screen_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/surface_table.h"

struct GraphicsManagerState {
  int initialised;
  GraphHandleTable graphs;
  SurfaceHandleTable surfaces;
  int direct3DUsable;  // slot 0 of the Direct3D half did not fail
  DrawScreenState drawScreen;
  FontHandleTable fonts;            // the font table and the default font's settings
  int drawAreaEmpty;                // the last SetDrawClipRect left no pixels
  RestoreCallback restoreCallback;  // kept across InitGraphicsManager
  // Options nothing in the program writes (so they stay 0).
  int dib24ForSixteenBitRequest;
  int noTextureFontCache;
  int fontCacheEntryCount;
  int colorKeyFromTopLeftPixel;
};

// The one state, read by every draw (so the accessor is inline).
extern GraphicsManagerState g_graphicsManagerState;
inline GraphicsManagerState& GraphicsManager() { return g_graphicsManagerState; }

int InitGraphicsManager();
int TermGraphicsManager();

int UsesTextureGraphs();
int SetGraphicsStopped(int flag);
int IsGraphicsStopped();
int HasRestoreCallback();
int FlagAllGraphsLost();
int SetBackfaceCulling(int flag);
int GetDitherMode();
DrawScreenState* GetDrawScreenState();
int GetScreenSizeAndDepth(int* width, int* height, int* bits);
