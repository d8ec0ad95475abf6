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
    if (!any) out += "\n| measure | CPU us | anchor CPU us | ratio | goal | met |\n|---|---|---|---|---|---|\n";
    any = true;
    char line[320];
    double us = m->second.microseconds;
    if (g.anchor.empty()) {
      std::snprintf(line, sizeof line, "| %s | %.1f | - | - | <= %.0f us | %s |\n", g.label.c_str(), us, g.microseconds,
                    us <= g.microseconds ? "yes" : "no");
    } else {
      auto a = measured.find(g.anchor);
      if (a == measured.end() || a->second.microseconds <= 0) continue;
      double ratio = us / a->second.microseconds;
      std::snprintf(line, sizeof line, "| %s | %.1f | %.1f | %.2f x | <= %.2f x | %s |\n", g.label.c_str(), us,
                    a->second.microseconds, ratio, g.ratio, ratio <= g.ratio ? "yes" : "no");
    }
    out += line;
  }
  return out;
}
