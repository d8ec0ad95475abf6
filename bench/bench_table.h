// The table printed at the end of a benchmark run: each row sets an engine
// benchmark beside its anchor (the same work by memcpy or SDL2, or a goal)
// measured in the same process, in CPU time.
#pragma once

#include <map>
#include <string>

struct BenchTableRow {
  std::string mode;
  int bits;
  std::string size;
  std::string parameter;
  std::string engine;  // the engine benchmark's name
  std::string anchor;  // the anchor benchmark's name
  std::string anchorLabel;
};

// A benchmark with a goal for its CPU time per iteration: at most a number
// of microseconds, or at most a ratio to an anchor benchmark's time.
struct BenchGoal {
  std::string label;
  std::string benchmark;
  double microseconds = 0;  // 0: none
  std::string anchor = {};
  double ratio = 0;
  // Compared in real time instead of CPU time: for work that waits on
  // another process or the network.
  bool realTime = false;
};

// Adds a row or a goal (at registration, before the run).
void AddBenchTableRow(const BenchTableRow& row);
void AddBenchGoal(const BenchGoal& goal);

// What the run measured of each benchmark, by name.
struct BenchMeasure {
  double rate = 0;          // Mpix/s, where the benchmark counts pixels
  double microseconds = 0;  // CPU time per iteration
  double realMicroseconds = 0;
};

// The table of the rows and of the goals whose benchmarks ran.  The ratio
// of a row is engine / anchor.
std::string BenchTable(const std::map<std::string, BenchMeasure>& measured);
