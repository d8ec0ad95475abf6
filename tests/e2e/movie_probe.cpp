// Starts the engine on the real host in a 320 x 240 window, writes a 3-second
// movie of 160 x 120 with a 440 Hz tone and loads it into a graph, plays it
// at (50, 30) of the back screen for about a second and then pauses it.  It
// prints whether the sound device was opened, the frame index the graph
// shows once paused, and then "shown"; it ends when the window is closed.
#include <cstdio>

#include "engine/base/app_log.h"
#include "engine/base/clock.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_screen_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/surface_table.h"
#include "engine/movie/movie.h"
#include "engine/sound/sound.h"
#include "engine/system/engine_startup.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "platform/process.h"
#include "support/movie_files.h"

namespace {

constexpr uint32_t kPlayMs = 1000;

int ShownFrame(int graph) {
  GraphRecord* record = GetGraphRecord(graph);
  BmpData* piece = record != nullptr ? GetBmpData(record->subHandles[0]) : nullptr;
  SurfaceRecord* surface = piece != nullptr ? GetSurfaceRecord(piece->surface) : nullptr;
  return surface != nullptr ? testsupport::MovieFrameIndexOf(*surface->surface) : -1;
}

}  // namespace

int main() {
  if (!testsupport::WriteMovieFile("probe.avi", testsupport::MovieRecipe{})) return 1;
  SetMainWindowTitle("movie probe");
  EnableAppLog(0);
  SetScreenMode(320, 240, 32, -1);
  ChangeWindowMode(1);
  SetUse3DGraphs(0);  // the probe reads the frame out of the graph's piece
  if (EngineStartup() == -1) platform::process::exitProcess(1);
  std::printf("sound device: %s\n", GetSoundDevice() != nullptr ? "opened" : "none");
  const int graph = LoadGraphDefault("probe.avi");
  if (graph == -1) {
    std::printf("no movie\n");
    EngineShutdown();
    platform::process::exitProcess(1);
  }
  SetDrawTarget(kBackScreen);
  PlayGraphMovie(graph);
  const uint32_t start = ReadMillisecondClock(0);
  bool paused = false;
  while (PumpWindowMessages() == 0) {
    ClearDrawTarget();
    DrawGraph(50, 30, graph, 0);
    PresentScreen();
    if (!paused && ReadMillisecondClock(0) - start >= kPlayMs) {
      PauseGraphMovie(graph);
      paused = true;
      std::printf("frame %d\nshown\n", ShownFrame(graph));
      std::fflush(stdout);
    }
  }
  EngineShutdown();
  platform::process::exitProcess(0);
}
