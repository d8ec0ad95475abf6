// Benchmarks of the largest tile fills drawn: the fill of a 640 x 480 back
// screen with a 32 x 32 graph at the smallest scale whose cells that may
// meet the draw area stay within the planner's limit, unturned and turned,
// on 16 bits through each renderer's tile-fill slot (the Direct3D one with
// its scene ended after the fill), per fill.  Each has a goal of half a
// second, so that no fill the planner takes holds the program up for long;
// the cells that may meet the draw area are counted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_engine.h"
#include "bench_table.h"
#include "engine/graphics/d3d_services.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/tile_fill.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSide = 32;
constexpr double kGoalMicroseconds = 500000;

// The smallest scale (to a part in a thousand) at which the planner takes
// the fill of the whole screen at `angle`.
double SmallestScaleTaken(double angle) {
  const Rect area{0, 0, kWidth, kHeight};
  TileFillGrid grid{};
  auto taken = [&](double scale) {
    return PlanTileFill(0, 0, kWidth, kHeight, 0, 0, scale, angle, kSide, kSide, &area, &grid);
  };
  double refused = 1e-6, accepted = 1.0;
  while (accepted / refused > 1.001) {
    const double middle = (accepted + refused) / 2;
    (taken(middle) ? accepted : refused) = middle;
  }
  return accepted;
}

void TileFillBench(benchmark::State& state, int half, double angle) {
  if (UseBenchEngine(kWidth, kHeight, 16, half == kDrawOpHalfDirect3D) == 0) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const int graph = CreateGraphHandle(kSide, kSide, half, 0);
  if (graph == -1 || FillGraphSolid(graph, 200, 100, 50, 255) != 0) {
    state.SkipWithError("no graph to fill with");
    return;
  }
  SetDrawClipRect(0, 0, kWidth, kHeight);
  const double scale = SmallestScaleTaken(angle);
  const Rect area{0, 0, kWidth, kHeight};
  TileFillGrid grid{};
  PlanTileFill(0, 0, kWidth, kHeight, 0, 0, scale, angle, kSide, kSide, &area, &grid);
  GraphRecord* record = GetGraphRecord(graph);
  for (auto _ : state) {
    if (DrawOps(half).DrawTileGraph(0, 0, kWidth, kHeight, 0, 0, scale, angle, record, 0) != 0) {
      state.SkipWithError("the fill was refused");
      break;
    }
    EndD3DScene();
  }
  state.counters["scale"] = scale;
  state.counters["cells"] =
      static_cast<double>(grid.rowEnd - grid.firstRow) * static_cast<double>(grid.columnEnd - grid.firstColumn);
  DeleteGraphHandle(graph, 0);
}

BENCHMARK_CAPTURE(TileFillBench, largest_tile_fill_ddraw, kDrawOpHalfDirectDraw, 0.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TileFillBench, largest_tile_fill_ddraw_turned, kDrawOpHalfDirectDraw, 0.5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TileFillBench, largest_tile_fill_d3d, kDrawOpHalfDirect3D, 0.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TileFillBench, largest_tile_fill_d3d_turned, kDrawOpHalfDirect3D, 0.5)->Unit(benchmark::kMillisecond);

const bool kGoals = [] {
  for (const char* name : {"ddraw", "ddraw_turned", "d3d", "d3d_turned"}) {
    AddBenchGoal({std::string("largest tile fill taken, 640 x 480 on 16 bits, ") + name + " (at most 0.5 s)",
                  std::string("TileFillBench/largest_tile_fill_") + name, kGoalMicroseconds});
  }
  return true;
}();

}  // namespace
