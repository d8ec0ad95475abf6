// Starts the engine on the real host in a 320 x 240 window, loads a 40 x 20
// picture of four coloured quarters (red, green / blue, white) from a BMP it
// writes itself, and every frame clears the back screen, copies the graph's
// pixels to (50, 30) of it and presents the frame.  It prints "shown" after
// the first frame and ends when the window is closed.  It keeps the engine's
// log (AppLog.txt in the folder it runs in).
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/surface_table.h"
#include "engine/base/app_log.h"
#include "engine/system/engine_startup.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "platform/process.h"
#include "probe_bmp.h"

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 20;

}  // namespace

int main() {
  if (!WriteProbeBmp("probe.bmp", kWidth, kHeight,
                     [](int x, int y) { return ProbeQuarterColour(x, y, kWidth, kHeight); })) {
    return 1;
  }
  SetMainWindowTitle("display probe");
  EnableAppLog(1);
  SetScreenMode(320, 240, 32, -1);
  ChangeWindowMode(1);
  SetUse3DGraphs(0);  // the probe copies the graph's piece itself
  if (EngineStartup() == -1) platform::process::exitProcess(1);
  int graph = LoadGraphDefault("probe.bmp");
  GraphRecord* record = GetGraphRecord(graph);
  BmpData* piece = record != nullptr ? GetBmpData(record->subHandles[0]) : nullptr;
  SurfaceRecord* surface = piece != nullptr ? GetSurfaceRecord(piece->surface) : nullptr;
  if (surface == nullptr) {
    std::printf("no graph\n");
    EngineShutdown();
    platform::process::exitProcess(1);
  }
  SetDrawTarget(kBackScreen);
  Rect whole{0, 0, kWidth, kHeight};
  bool announced = false;
  while (PumpWindowMessages() == 0) {
    ClearDrawTarget();
    BlitSurfaceRect(GetBackSurface(), surface->surface, 50, 30, &whole);
    PresentScreen();
    if (!announced) {
      std::printf("shown\n");
      std::fflush(stdout);
      announced = true;
    }
  }
  EngineShutdown();
  platform::process::exitProcess(0);
}
