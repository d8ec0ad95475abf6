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

// Adds a row (at registration, before the run).
void AddBenchTableRow(const BenchTableRow& row);

// The table for the measured rate (Mpix/s) of every benchmark by name; rows
// whose benchmarks did not run are left out.  The ratio is engine / anchor.
std::string BenchTable(const std::map<std::string, double>& rates);
