// The graphics manager's global record, its start and end, and the settings
// that new graphs take.
#include "engine/graphics/graphics_manager.h"

#include <cstring>
#include <type_traits>

#include "engine/font/font.h"
#include "engine/graphics/d3d_services.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_restore.h"
#include "engine/base/app_log.h"
#include "engine/graphics/screen.h"

// Owns the one global record that the graph, surface, font and drawing code share, and takes it
// from cleared memory to a ready state and back. InitGraphicsManager clears the record, resets
// both halves of the drawing-operation table, notes whether Direct3D can be used and then sets
// targets, clipping and fonts. The small setters write fields of drawScreen that AddGraphData
// reads when a graph is made, so they affect later graphs and leave existing ones alone. On a
// display loss, FlagAllGraphsLost marks the graphs and runs the restore callback.
static_assert(std::is_trivially_copyable_v<GraphicsManagerState>, "the record is cleared as plain memory");

GraphicsManagerState g_graphicsManagerState;  // zero at load

namespace {

GraphicsManagerState& g_manager = g_graphicsManagerState;

}  // namespace

int InitGraphicsManager() {
  GraphicsManagerState& g = g_manager;
  if (g.initialised) return 0;
  WriteAppLog("グラフィック管理系の初期化を行います\n");
  AppLogIndentIn();

  // Surfaces still in the table belong to nobody once it is cleared.
  DeleteAllSurfaceHandles();
  // The callback may have been set before the start, so it is carried over the clearing below.
  RestoreCallback keep = g.restoreCallback;
  std::memset(static_cast<void*>(&g), 0, sizeof g);
  g.restoreCallback = keep;

  DrawScreenState& s = g.drawScreen;
  s.use3D = 1;
  s.blendMode = BlendNone;
  s.modulateColor = kModulateNone;
  // Set after the memset, which would otherwise wipe it; a second InitGraphicsManager then returns
  // at once.
  g.initialised = 1;

  DrawOps(kDrawOpHalfDirectDraw).ResetGraphs(&s);
  // Only a result of -1 rules Direct3D out. The manager still starts in that case, and
  // AddGraphData then puts new graphs in the DirectDraw half.
  g.direct3DUsable = DrawOps(kDrawOpHalfDirect3D).ResetGraphs(&s) != -1 ? 1 : 0;
  WriteAppLog(g.direct3DUsable ? "３Ｄグラフィック描画機能を使用します\n" : "３Ｄグラフィック描画機能は使用しません\n");

  SetNewGraphColorBitDepth(0);
  s.maskValid = 1;
  s.drawTarget = kBackScreen;
  SetDrawTarget(kFrontScreen);
  int width = 0;
  int height = 0;
  QueryGraphSize(s.drawTarget, &width, &height);
  // The clip rectangle is set to the target's full size, because the cleared record holds an empty
  // one.
  SetDrawClipRect(0, 0, width, height);

  s.stopped = 0;
  SetBackfaceCulling(0);
  g.fonts.defaultFontType = kDefaultFontType;
  g.fonts.defaultSize = kDefaultFontSize;
  g.fonts.defaultThickness = kDefaultFontThickness;
  g.fonts.defaultCharsetIndex = kDefaultCharsetIndex;
  InitFontSystem();

  AppLogIndentOut();
  WriteAppLog("グラフィック管理系の初期化は正常に終了しました\n");
  return 0;
}

// Does nothing unless the manager is running, so a repeated call is harmless.
int TermGraphicsManager() {
  GraphicsManagerState& g = g_manager;
  if (g.initialised == 0) return 0;
  TermMaskSurface();
  DeleteAllMaskHandles();
  DeleteAllGraphHandles(0);
  TermFontSystem();
  // Cleared only after the graphs are deleted, since DeleteAllGraphHandles returns at once when
  // this is 0.
  g.initialised = 0;
  WriteAppLog("グラフィック管理系の終了処理は正常に終了しました\n");
  return 0;
}

int SetUse3DGraphs(int flag) {
  g_manager.drawScreen.use3D = flag;
  // Before DirectDraw exists, the choice can still decide whether Direct3D is set up at all;
  // afterwards only the setting for new graphs changes.
  if (GetDirectDrawObject() == nullptr) SetNoDirect3DFlag(flag == 0 ? 1 : 0);
  return 0;
}

// Asks for the same conditions as AddGraphData's choice of back end, and for a live device
// besides.
int UsesTextureGraphs() {
  const GraphicsManagerState& g = g_manager;
  return g.drawScreen.use3D != 0 && g.direct3DUsable != 0 && IsSoftwareOnlyMode() == 0 &&
                 GetCurrentD3DDevice() != nullptr
             ? 1
             : 0;
}

int SetGraphicsStopped(int flag) {
  g_manager.drawScreen.stopped = flag;
  return 0;
}

int IsGraphicsStopped() { return g_manager.drawScreen.stopped; }

int SetRestoreCallback(RestoreCallback callback) {
  // Null selects the default reload, so HasRestoreCallback answers 1 after any call of this
  // function.
  g_manager.restoreCallback = callback != nullptr ? callback : &ReloadGraphsFromFiles;
  return 0;
}

int HasRestoreCallback() { return g_manager.restoreCallback != nullptr ? 1 : 0; }

// Fonts are made again first, then every graph in the table is marked, and the callback runs last
// so that it sees all the marks. With no callback set, the graphs simply stay marked.
int FlagAllGraphsLost() {
  RecreateAllFontHandles();
  GraphHandleTable& table = g_manager.graphs;
  for (int slot = 0; slot < table.highWater; ++slot) {
    if (table.slots[slot] != nullptr) table.slots[slot]->lost = 1;
  }
  if (g_manager.restoreCallback != nullptr) g_manager.restoreCallback();
  return 0;
}

int SetBackfaceCulling(int flag) {
  // The Direct3D half is called only when its reset succeeded; the DirectDraw half is called in
  // either case.
  if (g_manager.direct3DUsable) DrawOps(kDrawOpHalfDirect3D).SetCullMode(flag);
  DrawOps(kDrawOpHalfDirectDraw).SetCullMode(flag);
  return 0;
}

int SetAlphaTestFlag(int flag) {
  g_manager.drawScreen.alphaTestFlag = flag;
  return 0;
}
int GetAlphaTestFlag() { return g_manager.drawScreen.alphaTestFlag; }
int SetNewGraphAlphaTestFlag(int flag) { return SetAlphaTestFlag(flag); }
int GetNewGraphAlphaTestFlag() { return GetAlphaTestFlag(); }

int SetSystemMemoryFlag(int flag) {
  g_manager.drawScreen.systemMemory = flag;
  return 0;
}
int GetSystemMemoryFlag() { return g_manager.drawScreen.systemMemory; }
// The stored flag has the opposite sense, and only 1 asks for video memory: 1 stores 0, while 0 or
// 2 stores 1.
int SetUseVideoMemory(int flag) { return SetSystemMemoryFlag(flag != 1 ? 1 : 0); }
int GetUseVideoMemory() { return g_manager.drawScreen.systemMemory != 1 ? 1 : 0; }

// 0 leaves the depth open, and AddGraphData then picks it from the alpha flag or the screen.
int SetCreateColorBitDepth(int bits) {
  g_manager.drawScreen.colorBitDepth = bits;
  return 0;
}
int GetCreateColorBitDepth() { return g_manager.drawScreen.colorBitDepth; }
int SetNewGraphColorBitDepth(int bits) { return SetCreateColorBitDepth(bits); }
int GetNewGraphColorBitDepth() { return GetCreateColorBitDepth(); }

int SetAlphaChFlag(int flag) {
  g_manager.drawScreen.alphaChFlag = flag;
  return 0;
}
int GetAlphaChFlag() { return g_manager.drawScreen.alphaChFlag; }
int SetNewGraphAlphaChFlag(int flag) { return SetAlphaChFlag(flag); }
int GetNewGraphAlphaChFlag() { return GetAlphaChFlag(); }

int GetDitherMode() { return g_manager.drawScreen.ditherMode; }
int GetDrawTarget() { return g_manager.drawScreen.drawTarget; }
DrawScreenState* GetDrawScreenState() { return &g_manager.drawScreen; }

// Each pointer may be null: bits is tested here, and width and height are passed on to the size
// query.
int GetScreenSizeAndDepth(int* width, int* height, int* bits) {
  QueryGraphSize(kFrontScreen, width, height);
  if (bits != nullptr) *bits = GetScreenBitDepth();
  return 0;
}
