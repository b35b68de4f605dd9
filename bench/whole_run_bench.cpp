// Whole runs of the real gradix over levels made with jedsim's `generate`, from a thousand to a
// million surfaces (sectors of 100 surfaces each), with every surface processed and removal on.
// Each iteration is one child process; its wall time and its peak resident memory are measured
// with wait4 and reported per surface.
//
// Standard output goes to a pipe that the benchmark drains (gradix then writes in blocks of 128
// bytes), or to /dev/null, which is a character device and so counts as a console: one write
// per dot.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "child_run.h"
#include "scratch_file.h"

namespace bench {
namespace {

constexpr std::int64_t kSurfacesPerSector = 100;
// Angle 45, all surfaces, remove the flag, and Enter at the report.
constexpr char kAnswers[] = "45\r\nA\r\nY\r\n\r\n";

void BM_WholeRun(benchmark::State& state, Sink sink) {
  const std::int64_t surfaces = state.range(0);
  const std::string scenario = "generate " + std::to_string(surfaces / kSurfacesPerSector) + " " +
                               std::to_string(kSurfacesPerSector) + "\n";
  ScratchFile level("gradix-bench-level", scenario);
  ScratchFile answers("gradix-bench-answers", kAnswers);
  const char* program = GradixProgram();
  const std::string expected = "Surfaces Processed: " + std::to_string(surfaces) + ".";

  double seconds = 0;
  long peakKib = 0;
  for (auto _ : state) {
    const ChildRun run = RunGradix(program, level.Path(), answers.Path(), sink);
    if (run.exitStatus != 0 ||
        (sink == Sink::Pipe && run.tail.find(expected) == std::string::npos)) {
      state.SkipWithError("gradix did not complete the run");
      break;
    }
    state.SetIterationTime(run.seconds);
    seconds += run.seconds;
    peakKib = std::max(peakKib, run.peakKib);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["surfaces"] = static_cast<double>(surfaces);
  state.counters["ns_per_surface"] = runs > 0 ? seconds * 1e9 / runs / surfaces : 0;
  state.counters["peak_MiB"] = static_cast<double>(peakKib) / 1024.0;
}

struct Size {
  std::int64_t surfaces;
  benchmark::IterationCount runs;
};
constexpr Size kSizes[] = {{1'000, 40}, {10'000, 20}, {100'000, 6}, {1'000'000, 3}};

const bool kRegistered = [] {
  for (const Size& size : kSizes) {
    benchmark::RegisterBenchmark("BM_WholeRun/pipe", BM_WholeRun, Sink::Pipe)
        ->Arg(size.surfaces)
        ->Iterations(size.runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  for (const Size& size : kSizes) {
    if (size.surfaces != 10'000 && size.surfaces != 1'000'000) continue;
    benchmark::RegisterBenchmark("BM_WholeRun/devnull", BM_WholeRun, Sink::DevNull)
        ->Arg(size.surfaces)
        ->Iterations(size.runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace bench
