// Least forms of the graphics core's services until the graphics core
// stands: one drawing state, the requested screen size, and no graphs.
#include "engine/graphics/gdi_picture.h"
#include "engine/graphics/graph_state.h"

namespace {
DrawScreenState g_drawScreen{kBackScreen, {}, 0};
RestoreCallback g_restore = nullptr;
}  // namespace

int SetRestoreCallback(RestoreCallback callback) {
  g_restore = callback != nullptr ? callback : ReloadGraphsFromFiles;
  return 0;
}
int HasRestoreCallback() { return g_restore != nullptr ? 1 : 0; }
int FlagAllGraphsLost() {
  if (g_restore != nullptr) g_restore();
  return 0;
}
int RestoreAllGraphs() { return 0; }
int ReloadGraphsFromFiles() { return 0; }
DrawScreenState* GetDrawScreenState() { return &g_drawScreen; }
int GetDrawTarget() { return g_drawScreen.drawTarget; }
int SetDrawTarget(int target) {
  g_drawScreen.drawTarget = target;
  return 0;
}
int SetDrawClipRect(int, int, int, int) { return 0; }
int ClearDrawTarget() { return 0; }
platform::Bitmap* CreateDIBGraphFromFile(const char*, int, const void*) { return nullptr; }
int GetDIBGraphInfo(platform::Bitmap*, DIBGraphInfo*) { return -1; }
int DeleteDIBGraph(platform::Bitmap*) { return 0; }
