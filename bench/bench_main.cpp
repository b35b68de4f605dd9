// gradix-bench: Google Benchmark's own options apply (--benchmark_filter and the rest). Ends
// with a summary of the guards; the exit status is 2 when a measured figure crosses its bound.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "summary.h"

int main(int argc, char** argv) {
  // The process is set up as gradix sets itself up.
  platform::SetFloatingPointMode();
  OleInitialize(nullptr);

  // Repetitions are interleaved unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  OleUninitialize();
  return reporter.GuardsHeld() ? 0 : 2;
}
