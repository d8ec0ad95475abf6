// A frame of the game's menu on the headless host, in CPU time: the frame's
// opening (messages, mouse, the clear of the back screen), the background
// and the two buttons drawn as the menu draws them (graphs of the menu's
// picture sizes), and the presentation; once with the wait for the vertical
// blank that paces the game (whose sleeps cost system time), and once
// without, the frame's own work, whose goal is under 100 us.
#include <benchmark/benchmark.h>

#include "bench_engine.h"
#include "bench_table.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen.h"
#include "game/game_frame.h"

namespace {

void MenuFrameBench(benchmark::State& state, bool waitForBlank) {
  if (UseBenchEngine(600, 450, 16) == 0) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const int background = CreateGraphHandle(600, 450, 0, 0);
  const int ordering = CreateGraphHandle(200, 50, 0, 0);
  const int memory = CreateGraphHandle(200, 50, 0, 0);
  int mouseX = 0, mouseY = 0;
  SetVSyncWaitFlag(waitForBlank ? 1 : 0);
  for (auto _ : state) {
    BeginGameFrame(&mouseX, &mouseY);
    DrawGraph(0, 0, background, 0);
    DrawGraph(100, 100, ordering, 0);
    DrawGraph(100, 300, memory, 0);
    PresentScreen();
    benchmark::ClobberMemory();
  }
  SetVSyncWaitFlag(1);
  DeleteGraphHandle(background, 0);
  DeleteGraphHandle(ordering, 0);
  DeleteGraphHandle(memory, 0);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("menu_frame/16/600x450", MenuFrameBench, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("menu_frame_paced/16/600x450", MenuFrameBench, true)->Unit(benchmark::kMicrosecond);
  AddBenchGoal({"menu frame, 16 bits, 600 x 450", "menu_frame/16/600x450", 100.0});
  return true;
}();

}  // namespace
