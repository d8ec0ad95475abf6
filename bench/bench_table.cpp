// The table of engine benchmarks beside their anchors.
#include "bench_table.h"

#include <cstdio>
#include <vector>

namespace {

// Gathers the rows and goals that benchmark files register, then formats them as two Markdown
// tables, in registration order, from the measured figures looked up by name. Both lists are
// function-local statics, built on first use, because registration can happen in static
// initialisers, whose order across source files is not fixed.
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
    // A filtered run may lack either side; an anchor without a rate stays at 0 and would be
    // divided by.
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
    if (!any) out += "\n| measure | us | anchor us | ratio | goal | met |\n|---|---|---|---|---|---|\n";
    any = true;
    char line[320];
    // Benchmark and anchor go through the same clock, so a ratio never mixes CPU and real time.
    auto timeOf = [&](const BenchMeasure& measure) {
      return g.realTime ? measure.realMicroseconds : measure.microseconds;
    };
    double us = timeOf(m->second);
    const char* clock = g.realTime ? " (real time)" : "";
    if (g.anchor.empty()) {
      // The verdict uses the unrounded time: 100.04 us against a goal of 100 prints 100.0 but
      // "no".
      std::snprintf(line, sizeof line, "| %s%s | %.1f | - | - | <= %.0f us | %s |\n", g.label.c_str(), clock, us,
                    g.microseconds, us <= g.microseconds ? "yes" : "no");
    } else {
      // Here only the ratio counts: 30 us against 10 us gives 3.00 x, missing a goal of 2 but
      // meeting 8.
      auto a = measured.find(g.anchor);
      if (a == measured.end() || timeOf(a->second) <= 0) continue;
      double ratio = us / timeOf(a->second);
      std::snprintf(line, sizeof line, "| %s%s | %.1f | %.1f | %.2f x | <= %.2f x | %s |\n", g.label.c_str(), clock, us,
                    timeOf(a->second), ratio, g.ratio, ratio <= g.ratio ? "yes" : "no");
    }
    out += line;
  }
  return out;
}
