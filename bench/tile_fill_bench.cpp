// Benchmarks of the largest tile fills drawn: the fill of a 640 x 480 back
// screen on 16 bits at the smallest scale (to a part in a thousand) whose
// cells that may meet the draw area the planner takes, unturned and
// turned, through each renderer's tile-fill slot (the Direct3D one with
// its scene ended after the fill), per fill.  The Direct3D renderer draws
// a cell as one quad for each texture of its graph, so its fills run with
// a graph of one texture (32 x 32) and with graphs it splits into several:
// 600 x 450 into 3, 33 x 33 into 4, 100 x 100 into 9 and 65535 x 1 into 32.
// Beside them: the 100 x 100 graph at scale 0.005428504, the largest
// whole-screen fill taken before fills were priced by what they draw, and
// at the smallest scale whose quads, cells times textures, stay within the
// screen's pixels, the most the renderer draws cell by cell.  Each has a
// goal of half a second, so that no fill the planner takes holds the
// program up for long; the cells that may meet the draw area are counted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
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
constexpr double kGoalMicroseconds = 500000;
constexpr double kReportedScale = 0.005428504;

struct Graph {
  int width, height;
  int textures;  // in the Direct3D renderer
};

constexpr Graph kOneTexture{32, 32, 1};
constexpr Graph k600x450{600, 450, 3};
constexpr Graph k33x33{33, 33, 4};
constexpr Graph k100x100{100, 100, 9};
constexpr Graph k65535x1{65535, 1, 32};

// The cells that may meet the screen in the fill with the graph at `scale`
// and `angle`, or -1 when the planner refuses it.
double WindowCells(const Graph& graph, double scale, double angle) {
  const Rect area{0, 0, kWidth, kHeight};
  TileFillGrid grid{};
  if (!PlanTileFill(0, 0, kWidth, kHeight, 0, 0, scale, angle, graph.width, graph.height, &area, &grid)) return -1;
  return grid.WindowCells();
}

// The smallest scale (to a part in a thousand) whose window of cells
// `fits`, found by halving between one that does not and one that does.
double SmallestScale(const std::function<bool(double)>& fits) {
  double refused = 1e-9, accepted = 1.0;
  while (accepted / refused > 1.001) {
    const double middle = (accepted + refused) / 2;
    (fits(middle) ? accepted : refused) = middle;
  }
  return accepted;
}

double SmallestScaleTaken(const Graph& graph, double angle) {
  return SmallestScale([&](double scale) { return WindowCells(graph, scale, angle) >= 0; });
}

// The scale of the largest whole-screen fill with a 100 x 100 graph taken
// before fills were priced by what they draw.
double ReportedScale(const Graph&, double) { return kReportedScale; }

// The smallest scale whose quads, cells times textures, stay within the
// screen's pixels.
double SmallestScaleOfPixelQuads(const Graph& graph, double angle) {
  return SmallestScale([&](double scale) {
    const double cells = WindowCells(graph, scale, angle);
    return cells >= 0 && cells * graph.textures <= static_cast<double>(kWidth) * kHeight;
  });
}

void TileFillBench(benchmark::State& state, int half, Graph size, double angle,
                   double (*pickScale)(const Graph&, double)) {
  if (UseBenchEngine(kWidth, kHeight, 16, half == kDrawOpHalfDirect3D) == 0) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const int graph = CreateGraphHandle(size.width, size.height, half, 0);
  if (graph == -1 || FillGraphSolid(graph, 200, 100, 50, 255) != 0) {
    state.SkipWithError("no graph to fill with");
    if (graph != -1) DeleteGraphHandle(graph, 0);
    return;
  }
  GraphRecord* record = GetGraphRecord(graph);
  if (half == kDrawOpHalfDirect3D && record->subHandleCount != size.textures) {
    state.SkipWithError("the graph is not kept in as many textures as expected");
    DeleteGraphHandle(graph, 0);
    return;
  }
  SetDrawClipRect(0, 0, kWidth, kHeight);
  const double scale = pickScale(size, angle);
  for (auto _ : state) {
    if (DrawOps(half).DrawTileGraph(0, 0, kWidth, kHeight, 0, 0, scale, angle, record, 0) != 0) {
      state.SkipWithError("the fill was refused");
      break;
    }
    EndD3DScene();
  }
  state.counters["scale"] = scale;
  state.counters["cells"] = WindowCells(size, scale, angle);
  state.counters["textures"] = half == kDrawOpHalfDirect3D ? size.textures : 1;
  DeleteGraphHandle(graph, 0);
}

constexpr int kDD = kDrawOpHalfDirectDraw;
constexpr int k3D = kDrawOpHalfDirect3D;

struct Fill {
  const char* name;
  int half;
  Graph graph;
  double angle;
  double (*pickScale)(const Graph&, double);
};

constexpr Fill kFills[] = {
    {"largest_tile_fill_ddraw", kDD, kOneTexture, 0.0, SmallestScaleTaken},
    {"largest_tile_fill_ddraw_turned", kDD, kOneTexture, 0.5, SmallestScaleTaken},
    {"largest_tile_fill_d3d", k3D, kOneTexture, 0.0, SmallestScaleTaken},
    {"largest_tile_fill_d3d_turned", k3D, kOneTexture, 0.5, SmallestScaleTaken},
    {"largest_tile_fill_d3d_600x450", k3D, k600x450, 0.0, SmallestScaleTaken},
    {"largest_tile_fill_d3d_33x33", k3D, k33x33, 0.0, SmallestScaleTaken},
    {"largest_tile_fill_d3d_100x100", k3D, k100x100, 0.0, SmallestScaleTaken},
    {"largest_tile_fill_d3d_100x100_turned", k3D, k100x100, 0.5, SmallestScaleTaken},
    {"largest_tile_fill_d3d_65535x1", k3D, k65535x1, 0.0, SmallestScaleTaken},
    {"largest_tile_fill_d3d_65535x1_turned", k3D, k65535x1, 0.5, SmallestScaleTaken},
    {"reported_tile_fill_d3d_100x100", k3D, k100x100, 0.0, ReportedScale},
    {"most_quads_tile_fill_d3d_100x100", k3D, k100x100, 0.0, SmallestScaleOfPixelQuads},
    {"most_quads_tile_fill_d3d_65535x1_turned", k3D, k65535x1, 0.5, SmallestScaleOfPixelQuads},
};

const bool kRegistered = [] {
  for (const Fill& f : kFills) {
    const std::string row = std::string("TileFillBench/") + f.name;
    benchmark::RegisterBenchmark(row.c_str(), TileFillBench, f.half, f.graph, f.angle, f.pickScale)
        ->Unit(benchmark::kMillisecond);
    AddBenchGoal(
        {std::string("tile fill of 640 x 480 on 16 bits, ") + f.name + " (at most 0.5 s)", row, kGoalMicroseconds});
  }
  return true;
}();

}  // namespace
