// A frame of the game's menu on the headless host, in CPU time: the frame's
// opening (messages, mouse, the clear of the back screen), the background
// and the two buttons drawn as the menu draws them (graphs of the menu's
// picture sizes), and the presentation; once with the wait for the vertical
// blank that paces the game (whose sleeps cost system time), and once
// without, the frame's own work, whose goal is under 100 us.  With the
// graphs as textures (the game's setting) the frame is measured before any
// text was drawn and after a result screen's text, which must cost it
// nothing.
#include <benchmark/benchmark.h>

#include "bench_engine.h"
#include "bench_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/screen_color.h"
#include "game/game_frame.h"

namespace {

struct MenuFrame {
  bool waitForBlank;
  bool textureGraphs;
  bool afterText;
};

void MenuFrameBench(benchmark::State& state, MenuFrame frame) {
  if (UseBenchEngine(600, 450, 16, frame.textureGraphs) == 0) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const int use3D = frame.textureGraphs ? 1 : 0;
  const int background = CreateGraphHandle(600, 450, use3D, 0);
  const int ordering = CreateGraphHandle(200, 50, use3D, 0);
  const int memory = CreateGraphHandle(200, 50, use3D, 0);
  if (frame.afterText) {
    DrawStringDefault(100, 120, "Score 1234", MakeScreenColor(255, 255, 255), 0);
    PresentScreen();
  }
  int mouseX = 0, mouseY = 0;
  SetVSyncWaitFlag(frame.waitForBlank ? 1 : 0);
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
  // The benchmarks after this one share the engine: a blend mode change
  // reaches the device, whatever the text left there.
  SetBlendMode(BlendAlpha, 255);
  SetBlendMode(BlendNone, 0);
}

const bool kRegistered = [] {
  auto add = [](const char* name, MenuFrame frame) {
    benchmark::RegisterBenchmark(name, MenuFrameBench, frame)->Unit(benchmark::kMicrosecond);
  };
  add("menu_frame/16/600x450", {false, false, false});
  add("menu_frame_paced/16/600x450", {true, false, false});
  add("menu_frame_3d/16/600x450", {false, true, false});
  add("menu_frame_3d_after_text/16/600x450", {false, true, true});
  AddBenchGoal({"menu frame, 16 bits, 600 x 450", "menu_frame/16/600x450", 100.0});
  AddBenchGoal({"menu frame after text, texture graphs", "menu_frame_3d_after_text/16/600x450", 0,
                "menu_frame_3d/16/600x450", 1.25});
  return true;
}();

}  // namespace
