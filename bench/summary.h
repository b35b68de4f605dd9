// The console report of gradix-bench, followed by a summary of the guards against gross
// regressions: ProcessSurface against the bare editor calls, time per surface at a million
// surfaces against ten thousand, and the growth of peak memory between the two.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override;
  void Finalize() override;

  // False when a figure was measured and crossed its bound.
  bool GuardsHeld() const { return guardsHeld_; }

 private:
  struct Figures {
    std::vector<double> seconds;  // per iteration, one entry per repetition
    double median = -1;           // the median aggregate, when there are repetitions
    double fastest = -1;          // the "min" aggregate, when there are repetitions
    std::map<std::string, double> counters;
  };
  // Seconds per iteration of `name`, or a negative value when it did not run.
  double Seconds(const std::string& name) const;
  // Seconds per iteration of the fastest repetition of `name`.
  double Fastest(const std::string& name) const;
  double Counter(const std::string& name, const std::string& counter) const;

  std::map<std::string, Figures> figures_;
  bool guardsHeld_ = true;
};

}  // namespace bench
