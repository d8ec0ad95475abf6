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
      auto rate = run.counters.find("Mpix/s");
      if (rate == run.counters.end() || run.error_occurred) continue;
      std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = rate->second.value;
      } else {
        rates_[name] = rate->second.value;
      }
    }
  }
  std::map<std::string, double> Rates() const {
    std::map<std::string, double> all = rates_;
    for (const auto& [name, value] : medians_) all[name] = value;
    return all;
  }

 private:
  std::map<std::string, double> rates_;
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::string table = BenchTable(reporter.Rates());
  if (table.find('\n', table.find('\n', 0) + 1) + 1 < table.size()) std::printf("\n%s", table.c_str());
  benchmark::Shutdown();
  return 0;
}
