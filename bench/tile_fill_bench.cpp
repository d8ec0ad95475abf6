// Benchmarks of the largest tile fills drawn: the fill of a whole back
// screen on 16 bits at the smallest scale (to a part in a thousand) whose
// cells that may meet the draw area the planner takes, unturned and
// turned, through each renderer's tile-fill slot (the Direct3D one with
// its scene ended after the fill), per fill.  The Direct3D renderer draws
// a cell as one quad for each texture of its graph, so its fills run with
// a graph of one texture (32 x 32) and with graphs it splits into several:
// 600 x 450 into 3, 33 x 33 into 4, 100 x 100 into 9 and 65535 x 1 into 32.
// Beside them: the 100 x 100 graph at scale 0.005428504, the largest
// whole-screen fill taken before fills were priced by what they draw, and
// fills at the smallest scale whose quads, cells times textures, stay
// within the screen's pixels, the most the renderer could draw cell by
// cell.  The fills the renderer draws a point a pixel run again with each
// pixel's texel found through TileFillGrid::Locate, the way the stepping
// along rows replaced.
//
// On a 640 x 480 screen each fill has a goal of half a second, so that no
// fill the planner takes holds the program up for long.  On larger screens
// (1920 x 1080, 2600 x 1950, and 4000 x 3000 on a desktop of 4096 x 3072)
// a fill may cover more pixels, and the goal of each fill of many textures
// is the one-texture fill of the Direct3D renderer at the smallest scale
// taken on that screen: none may cost more.  Their rows add the scale whose
// quads are half those of that fill, and the fills once refused or measured
// far from that goal: 600 x 450 at 0.003347613 on 1920 x 1080; 65535 x 1
// at 0.296 on 2600 x 1950; and on 4000 x 3000, 100 x 100 at 0.0308961,
// at 0.13, and at 0.17 turned by 0.3, 33 x 33 at 0.27 and 65535 x 1 at
// 0.456.  A fill the renderer refuses is timed as such and counted as
// refused; the cells that may meet the draw area are counted, and for the
// Direct3D renderer the way it draws the fill (0 cell by cell, 1 a point
// a pixel, 2 refused; -1 for the DirectDraw renderer) and what it reckons
// that costs, as a share of the one-texture fill.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

#include "bench_engine.h"
#include "bench_table.h"
#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/d3d_services.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/tile_fill.h"

namespace {

constexpr double kGoalMicroseconds = 500000;
constexpr double kReportedScale = 0.005428504;

struct Screen {
  int width, height;
};

constexpr Screen kVga{640, 480};
constexpr Screen kFullHd{1920, 1080};
constexpr Screen kLarge{2600, 1950};
constexpr Screen kHuge{4000, 3000};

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
double WindowCells(const Screen& screen, const Graph& graph, double scale, double angle) {
  const Rect area{0, 0, screen.width, screen.height};
  TileFillGrid grid{};
  if (!PlanTileFill(0, 0, screen.width, screen.height, 0, 0, scale, angle, graph.width, graph.height, &area, &grid)) {
    return -1;
  }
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

double SmallestScaleTaken(const Screen& screen, const Graph& graph, double angle) {
  return SmallestScale([&](double scale) { return WindowCells(screen, graph, scale, angle) >= 0; });
}

// The scale of the largest whole-screen fill with a 100 x 100 graph taken
// before fills were priced by what they draw.
double ReportedScale(const Screen&, const Graph&, double) { return kReportedScale; }

// Scales once measured far above the one-texture fill on their screens,
// and once refused for their quads though they cost far less.
double FullHdReportedScale(const Screen&, const Graph&, double) { return 0.003347613; }
double HugeReportedScale(const Screen&, const Graph&, double) { return 0.0308961; }
template <int Thousandths>
double ScaleOf(const Screen&, const Graph&, double) {
  return Thousandths / 1000.0;
}

// The smallest scale whose quads, cells times textures, stay within the
// screen's pixels.
double SmallestScaleOfPixelQuads(const Screen& screen, const Graph& graph, double angle) {
  return SmallestScale([&](double scale) {
    const double cells = WindowCells(screen, graph, scale, angle);
    return cells >= 0 && cells * graph.textures <= static_cast<double>(screen.width) * screen.height;
  });
}

// Half the quads of the one-texture fill with the most cells the planner
// takes, once the most the Direct3D renderer handed the device for a graph
// of several textures.
constexpr double kSplitQuadBudget = 1124.0 * 1124.0 / 2;

// The smallest scale whose quads are no more than that.
double SmallestScaleOfBudgetQuads(const Screen& screen, const Graph& graph, double angle) {
  return SmallestScale([&](double scale) {
    const double cells = WindowCells(screen, graph, scale, angle);
    return cells >= 0 && cells * graph.textures <= kSplitQuadBudget;
  });
}

using ScalePicker = double (*)(const Screen&, const Graph&, double);

void TileFillBench(benchmark::State& state, Screen screen, int half, Graph size, double angle, ScalePicker pickScale,
                   bool located) {
  if (UseBenchEngine(screen.width, screen.height, 16, half == kDrawOpHalfDirect3D) == 0) {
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
  SetDrawClipRect(0, 0, screen.width, screen.height);
  const double scale = pickScale(screen, size, angle);
  // A fill the renderer refuses is timed as refused: what the call costs
  // the program then.
  bool refused = false;
  LocateTileFillRowsPixelByPixel(located);
  for (auto _ : state) {
    refused = DrawOps(half).DrawTileGraph(0, 0, screen.width, screen.height, 0, 0, scale, angle, record, 0) != 0;
    EndD3DScene();
  }
  LocateTileFillRowsPixelByPixel(false);
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["scale"] = scale;
  state.counters["cells"] = WindowCells(screen, size, scale, angle);
  state.counters["textures"] = half == kDrawOpHalfDirect3D ? size.textures : 1;
  // Every row has every counter: the DirectDraw renderer's way is -1.
  state.counters["way"] = -1;
  state.counters["reckoned"] = 0;
  const Rect area{0, 0, screen.width, screen.height};
  TileFillGrid grid{};
  if (half == kDrawOpHalfDirect3D &&
      PlanTileFill(0, 0, screen.width, screen.height, 0, 0, scale, angle, size.width, size.height, &area, &grid)) {
    const D3DTileFillChoice choice = ChooseD3DTileFillWay(grid, record);
    state.counters["way"] = static_cast<int>(choice.way);
    state.counters["reckoned"] =
        (choice.way == D3DTileFillWay::Points ? choice.pointsCost : choice.cellsCost) / choice.budget;
  }
  DeleteGraphHandle(graph, 0);
}

constexpr int kDD = kDrawOpHalfDirectDraw;
constexpr int k3D = kDrawOpHalfDirect3D;

struct Fill {
  const char* name;
  int half;
  Graph graph;
  double angle;
  ScalePicker pickScale;
};

// The one-texture fills of each renderer at the smallest scale taken: on
// the larger screens, the goal of every fill of the same renderer.
constexpr Fill kOneTextureDD{"largest_tile_fill_ddraw", kDD, kOneTexture, 0.0, SmallestScaleTaken};
constexpr Fill kOneTexture3D{"largest_tile_fill_d3d", k3D, kOneTexture, 0.0, SmallestScaleTaken};

constexpr Fill kFills[] = {
    kOneTextureDD,
    {"largest_tile_fill_ddraw_turned", kDD, kOneTexture, 0.5, SmallestScaleTaken},
    kOneTexture3D,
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

// The larger screens: the one-texture fills, each graph of many textures at
// the smallest scale the planner takes (drawn as points or refused where
// its quads would be too many), at the smallest whose quads are half those
// of the one-texture fill, and at the smallest whose quads stay within the
// screen's pixels; and the fills once measured there.
constexpr Fill kLargeScreenFills[] = {
    kOneTextureDD,
    {"largest_tile_fill_ddraw_turned", kDD, kOneTexture, 0.5, SmallestScaleTaken},
    kOneTexture3D,
    {"largest_tile_fill_d3d_turned", k3D, kOneTexture, 0.5, SmallestScaleTaken},
    {"largest_tile_fill_d3d_600x450", k3D, k600x450, 0.0, SmallestScaleTaken},
    {"largest_tile_fill_d3d_100x100_turned", k3D, k100x100, 0.5, SmallestScaleTaken},
    {"largest_tile_fill_d3d_65535x1_turned", k3D, k65535x1, 0.5, SmallestScaleTaken},
    {"budget_tile_fill_d3d_600x450", k3D, k600x450, 0.0, SmallestScaleOfBudgetQuads},
    {"budget_tile_fill_d3d_33x33", k3D, k33x33, 0.0, SmallestScaleOfBudgetQuads},
    {"budget_tile_fill_d3d_100x100", k3D, k100x100, 0.0, SmallestScaleOfBudgetQuads},
    {"budget_tile_fill_d3d_100x100_turned", k3D, k100x100, 0.5, SmallestScaleOfBudgetQuads},
    {"budget_tile_fill_d3d_65535x1", k3D, k65535x1, 0.0, SmallestScaleOfBudgetQuads},
    {"budget_tile_fill_d3d_65535x1_turned", k3D, k65535x1, 0.5, SmallestScaleOfBudgetQuads},
    {"most_quads_tile_fill_d3d_600x450", k3D, k600x450, 0.0, SmallestScaleOfPixelQuads},
    {"most_quads_tile_fill_d3d_100x100_turned", k3D, k100x100, 0.5, SmallestScaleOfPixelQuads},
    {"most_quads_tile_fill_d3d_65535x1_turned", k3D, k65535x1, 0.5, SmallestScaleOfPixelQuads},
};
constexpr Fill kFullHdFills[] = {
    {"reported_tile_fill_d3d_600x450", k3D, k600x450, 0.0, FullHdReportedScale},
};
constexpr Fill kLargeFills[] = {
    kOneTexture3D,
    {"largest_tile_fill_d3d_100x100", k3D, k100x100, 0.0, SmallestScaleTaken},
    {"reported_tile_fill_d3d_65535x1", k3D, k65535x1, 0.0, ScaleOf<296>},
};
constexpr Fill kHugeFills[] = {
    {"reported_tile_fill_d3d_100x100", k3D, k100x100, 0.0, HugeReportedScale},
    {"reported_tile_fill_d3d_100x100_turned", k3D, k100x100, 0.5, HugeReportedScale},
    {"reported_tile_fill_d3d_65535x1_at_0.456", k3D, k65535x1, 0.0, ScaleOf<456>},
    {"reported_tile_fill_d3d_100x100_at_0.13", k3D, k100x100, 0.0, ScaleOf<130>},
    {"reported_tile_fill_d3d_100x100_at_0.17_turned_0.3", k3D, k100x100, 0.3, ScaleOf<170>},
    {"reported_tile_fill_d3d_33x33_at_0.27", k3D, k33x33, 0.0, ScaleOf<270>},
};

std::string SizeName(const Screen& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// The row of a fill on a screen; those of 640 x 480 keep their names.
std::string RowName(const Screen& screen, const Fill& f) {
  if (screen.width == kVga.width && screen.height == kVga.height) return std::string("TileFillBench/") + f.name;
  return "TileFillBench/" + SizeName(screen) + "/" + f.name;
}

void Register(const Screen& screen, const Fill& f) {
  const std::string row = RowName(screen, f);
  benchmark::RegisterBenchmark(row.c_str(), TileFillBench, screen, f.half, f.graph, f.angle, f.pickScale, false)
      ->Unit(benchmark::kMillisecond);
  if (screen.width == kVga.width && screen.height == kVga.height) {
    AddBenchGoal(
        {std::string("tile fill of 640 x 480 on 16 bits, ") + f.name + " (at most 0.5 s)", row, kGoalMicroseconds});
    return;
  }
  // Graphs of many textures, against the one-texture fill of their renderer.
  if (f.graph.textures == 1) return;
  AddBenchGoal({"tile fill of " + SizeName(screen) + " on 16 bits, " + f.name + " (at most the one-texture fill)", row,
                0, RowName(screen, kOneTexture3D), 1.0});
}

// The fills drawn a point a pixel on 640 x 480, each beside the same fill
// whose rows find every pixel's texel through TileFillGrid::Locate: the
// stepping along the rows must be no slower.
constexpr Fill kLocatedFills[] = {
    kOneTexture3D,
    {"largest_tile_fill_d3d_100x100_turned", k3D, k100x100, 0.5, SmallestScaleTaken},
    {"reported_tile_fill_d3d_100x100", k3D, k100x100, 0.0, ReportedScale},
};

void RegisterLocated(const Fill& f) {
  const std::string row = RowName(kVga, f), located = row + "/located_pixel_by_pixel";
  benchmark::RegisterBenchmark(located.c_str(), TileFillBench, kVga, f.half, f.graph, f.angle, f.pickScale, true)
      ->Unit(benchmark::kMillisecond);
  AddBenchGoal(
      {std::string("tile fill of 640 x 480 on 16 bits, ") + f.name + " (at most the same fill located pixel by pixel)",
       row, 0, located, 1.0});
}

const bool kRegistered = [] {
  for (const Fill& f : kFills) Register(kVga, f);
  for (const Fill& f : kLocatedFills) RegisterLocated(f);
  for (const Screen& screen : {kFullHd, kHuge}) {
    for (const Fill& f : kLargeScreenFills) Register(screen, f);
  }
  for (const Fill& f : kFullHdFills) Register(kFullHd, f);
  for (const Fill& f : kLargeFills) Register(kLarge, f);
  for (const Fill& f : kHugeFills) Register(kHuge, f);
  return true;
}();

}  // namespace
