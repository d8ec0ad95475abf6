#include "movie_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_screen_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/surface_table.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_record.h"
#include "engine/sound/sound.h"
#include "engine/system/engine_startup.h"
#include "engine/system/window_mode.h"
#include "platform/audio.h"
#include "platform/testing/clock_testing.h"
#include "platform/surface.h"

void MovieTest::TearDown() {
  EngineShutdown();
  // Movies a test opened without a graph are closed here; the table starts
  // empty again for the next test.
  MovieHandleTable& table = MovieTable();
  for (int slot = 0; slot < kMovieMax; ++slot) {
    if (table.slots[slot] != nullptr) CloseMovie(table.HandleAt(slot));
  }
  table = MovieHandleTable{};
  EngineTest::TearDown();
}

void MovieTest::Start(int bits, bool log) {
  if (log) EnableLog();
  host().setDesktop(platform::DesktopInfo{640, 480, bits, 60});
  SetScreenMode(320, 240, bits, 0);
  ChangeWindowMode(1);
  SetUse3DGraphs(0);                          // the tests read the frames out of the graphs' pieces
  platform::clock::setAutoAdvanceNs(100000);  // start-up times itself on the clock
  ASSERT_EQ(EngineStartup(), 0);
  SetDrawTarget(kBackScreen);
  SetVSyncWaitFlag(0);  // a presentation takes no time
  // From here the clock moves only when a test says so.
  platform::clock::setAutoAdvanceNs(0);
}

std::string MovieTest::Movie(const std::string& name, const testsupport::MovieRecipe& recipe) {
  EXPECT_TRUE(testsupport::WriteMovieFile(dir().file(name), recipe)) << name;
  return name;
}

int MovieTest::GraphFrame(int graph) {
  GraphRecord* record = GetGraphRecord(graph);
  if (record == nullptr) return -1;
  SurfaceRecord* surface = GetSurfaceRecord(GetBmpData(record->subHandles[0])->surface);
  return surface != nullptr && surface->surface != nullptr ? testsupport::MovieFrameIndexOf(*surface->surface) : -1;
}

MovieRecord* MovieTest::MovieOf(int graph) {
  GraphRecord* record = GetGraphRecord(graph);
  return record != nullptr ? GetMovieRecord(record->movieHandle) : nullptr;
}

void MovieTest::Frame(int graph, int64_t ns, int draws) {
  platform::clock::advanceNs(static_cast<uint64_t>(ns));
  for (int i = 0; i < draws; ++i) DrawGraph(0, 0, graph, 0);
  PresentScreen();
}

int MovieTest::Loudness(int frames) {
  std::vector<int16_t> out(2 * static_cast<size_t>(frames));
  platform::audio::mix(GetSoundDevice(), out.data(), frames);
  int loudest = 0;
  for (int16_t v : out) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
  return loudest;
}
