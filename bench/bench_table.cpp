// The table of engine benchmarks beside their anchors.
#include "bench_table.h"

#include <cstdio>
#include <vector>

namespace {

std::vector<BenchTableRow>& Rows() {
  static std::vector<BenchTableRow> rows;
  return rows;
}

std::vector<BenchGoal>& Goals() {
  static std::vector<BenchGoal> goals;
  return goals;
}

}  // namespace

void AddBenchTableRow(const BenchTableRow& row) { Rows().push_back(row); }
void AddBenchGoal(const BenchGoal& goal) { Goals().push_back(goal); }

std::string BenchTable(const std::map<std::string, BenchMeasure>& measured) {
  std::string out = "| mode | bits | size | parameter | engine Mpx/s | anchor | anchor Mpx/s | ratio |\n";
  out += "|---|---|---|---|---|---|---|---|\n";
  for (const BenchTableRow& r : Rows()) {
    auto e = measured.find(r.engine), a = measured.find(r.anchor);
    if (e == measured.end() || a == measured.end() || a->second.rate <= 0) continue;
    char line[256];
    std::snprintf(line, sizeof line, "| %s | %d | %s | %s | %.0f | %s | %.0f | %.2f x |\n", r.mode.c_str(), r.bits,
                  r.size.c_str(), r.parameter.c_str(), e->second.rate, r.anchorLabel.c_str(), a->second.rate,
                  e->second.rate / a->second.rate);
    out += line;
  }
  bool any = false;
  for (const BenchGoal& g : Goals()) {
    auto m = measured.find(g.benchmark);
    if (m == measured.end()) continue;
    if (!any) out += "\n| measure | CPU us | goal us | met |\n|---|---|---|---|\n";
    any = true;
    char line[256];
    std::snprintf(line, sizeof line, "| %s | %.1f | %.0f | %s |\n", g.label.c_str(), m->second.microseconds,
                  g.microseconds, m->second.microseconds <= g.microseconds ? "yes" : "no");
    out += line;
  }
  return out;
}
