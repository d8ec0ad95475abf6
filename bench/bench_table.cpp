// The table of engine benchmarks beside their anchors.
#include "bench_table.h"

#include <cstdio>
#include <vector>

namespace {

std::vector<BenchTableRow>& Rows() {
  static std::vector<BenchTableRow> rows;
  return rows;
}

}  // namespace

void AddBenchTableRow(const BenchTableRow& row) { Rows().push_back(row); }

std::string BenchTable(const std::map<std::string, double>& rates) {
  std::string out = "| mode | bits | size | parameter | engine Mpx/s | anchor | anchor Mpx/s | ratio |\n";
  out += "|---|---|---|---|---|---|---|---|\n";
  for (const BenchTableRow& r : Rows()) {
    auto e = rates.find(r.engine), a = rates.find(r.anchor);
    if (e == rates.end() || a == rates.end() || a->second <= 0) continue;
    char line[256];
    std::snprintf(line, sizeof line, "| %s | %d | %s | %s | %.0f | %s | %.0f | %.2f x |\n", r.mode.c_str(), r.bits,
                  r.size.c_str(), r.parameter.c_str(), e->second, r.anchorLabel.c_str(), a->second,
                  e->second / a->second);
    out += line;
  }
  return out;
}
