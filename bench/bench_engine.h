// The engine the benchmarks run on: started on the headless host in a
// window screen of a given size and depth, in a folder of its own, and kept
// running until a benchmark asks for another screen.
#pragma once

#include <string>

// Starts the engine with a back screen of this size and depth as the draw
// target, and graphs kept as texture tiles of the Direct3D renderer only
// when `use3DGraphs` is set (most benchmarks read their graphs' pieces),
// unless it already runs so.  Answers a number that changes whenever the
// engine was started anew (so that a benchmark knows to make its graphs
// again), or 0 when it could not start.
int UseBenchEngine(int width, int height, int bits, bool use3DGraphs = false);

// The folder the engine runs in, removed when the run ends.
const std::string& BenchFolder();
