// The benchmark program: every benchmark as usual, then the table of engine
// benchmarks beside their anchors (bench_table.h) from the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_table.h"

namespace {

// The console report, keeping each benchmark's rate; with repetitions the
// median stands for the benchmark.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  TableReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      BenchMeasure m;
      auto rate = run.counters.find("Mpix/s");
      if (rate != run.counters.end()) m.rate = rate->second.value;
      m.microseconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
      m.realMicroseconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
      std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = m;
      } else {
        measured_[name] = m;
      }
    }
  }
  std::map<std::string, BenchMeasure> Measured() const {
    std::map<std::string, BenchMeasure> all = measured_;
    for (const auto& [name, m] : medians_) all[name] = m;
    return all;
  }

 private:
  std::map<std::string, BenchMeasure> measured_;
  std::map<std::string, BenchMeasure> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%s", BenchTable(reporter.Measured()).c_str());
  benchmark::Shutdown();
  return 0;
}
