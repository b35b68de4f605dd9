/*
 * Collects figures per benchmark name while the runs are reported, then compares them once at the
 * end. ReportRuns fills figures_, and Finalize reads it back through Seconds, Fastest and Counter,
 * which answer -1 for a figure that is absent. A comparison that lacks a figure is skipped and
 * leaves guardsHeld_ alone, so a filtered run can still pass. GuardsHeld has its final answer only
 * after Finalize.
 */
#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace bench {
namespace {

// Bounds that only a gross regression crosses: Gradix taking half as long again as the bare
// editor calls, time per surface growing with the size of the level, or memory growing with it.
constexpr double kRatioBound = 1.5;
constexpr double kGrowthBoundMiB = 32;

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& reports) {
  ConsoleReporter::ReportRuns(reports);
  for (const Run& run : reports) {
    if (run.error_occurred || run.iterations == 0) continue;
    // The key is built from the function name and arguments only, without the suffixes the library
    // adds for settings such as iterations or manual time. Finalize can therefore look up plain
    // names like BM_WholeRun/pipe/10000.
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    Figures& f = figures_[name];
    // CPU time: on a busy machine it leaves out the time the benchmark waits for a processor.
    const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
    // Aggregates stay out of the seconds list, where they would pass for extra repetitions. Those
    // other than median and min are dropped.
    if (run.run_type == Run::RT_Aggregate) {
      if (run.aggregate_name == "median") f.median = seconds;
      if (run.aggregate_name == "min") f.fastest = seconds;
      continue;
    }
    f.seconds.push_back(seconds);
    // A later repetition overwrites the counters of an earlier one.
    for (const auto& [key, counter] : run.counters) f.counters[key] = counter.value;
  }
}

// Prefers the library's median and otherwise sorts a copy of the repetitions. An even count gives
// the upper middle value: of four, index 2, the third smallest.
double SummaryReporter::Seconds(const std::string& name) const {
  const auto it = figures_.find(name);
  if (it == figures_.end()) return -1;
  if (it->second.median >= 0) return it->second.median;
  if (it->second.seconds.empty()) return -1;
  std::vector<double> s = it->second.seconds;
  std::sort(s.begin(), s.end());
  return s[s.size() / 2];
}

double SummaryReporter::Fastest(const std::string& name) const {
  const auto it = figures_.find(name);
  if (it == figures_.end()) return -1;
  if (it->second.fastest >= 0) return it->second.fastest;
  if (it->second.seconds.empty()) return -1;
  return *std::min_element(it->second.seconds.begin(), it->second.seconds.end());
}

double SummaryReporter::Counter(const std::string& name, const std::string& counter) const {
  const auto it = figures_.find(name);
  if (it == figures_.end()) return -1;
  const auto c = it->second.counters.find(counter);
  return c == it->second.counters.end() ? -1 : c->second;
}

void SummaryReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::ostream& out = GetOutputStream();
  out << "\nSummary (absolute figures are this machine's)\n";

  // Has a side effect besides choosing the word: one exceeded bound clears guardsHeld_ and nothing
  // sets it again. A ratio of 1.6 against 1.5 prints EXCEEDED and makes the exit status 2.
  const auto verdict = [this](bool within) {
    if (!within) guardsHeld_ = false;
    return within ? "within" : "EXCEEDED";
  };

  for (const char* c : {"change", "steady"}) {
    const std::string suffix = std::string("/") + c;
    const double gradix = Fastest("BM_ProcessSurface" + suffix);
    const double bare = Fastest("BM_ProcessSurfaceBare" + suffix);
    // Skips the case if either side is absent; the test on bare also keeps zero out of the
    // division.
    if (gradix < 0 || bare <= 0) continue;
    const double ratio = gradix / bare;
    const double medianRatio =
        Seconds("BM_ProcessSurface" + suffix) / Seconds("BM_ProcessSurfaceBare" + suffix);
    out << "  ProcessSurface / bare calls, " << c << ": " << Format("%.3f", ratio)
        << " (bound " << Format("%.1f", kRatioBound) << "): " << verdict(ratio <= kRatioBound)
        << "; per surface " << Format("%.0f", gradix * 1e9) << " ns against "
        << Format("%.0f", bare * 1e9) << " ns (fastest repetitions; medians give "
        << Format("%.3f", medianRatio) << ")\n";
  }

  const std::string small = "BM_WholeRun/pipe/10000";
  const std::string large = "BM_WholeRun/pipe/1000000";
  const double smallNs = Counter(small, "ns_per_surface");
  const double largeNs = Counter(large, "ns_per_surface");
  // Zero is refused along with -1, because a benchmark without completed iterations reports 0
  // here.
  if (smallNs > 0 && largeNs > 0) {
    const double ratio = largeNs / smallNs;
    out << "  time per surface, 10^6 / 10^4 surfaces: " << Format("%.3f", ratio) << " (bound "
        << Format("%.1f", kRatioBound) << "): " << verdict(ratio <= kRatioBound) << "; "
        << Format("%.0f", largeNs) << " ns against " << Format("%.0f", smallNs) << " ns\n";
  }
  const double smallMiB = Counter(small, "peak_MiB");
  const double largeMiB = Counter(large, "peak_MiB");
  if (smallMiB > 0 && largeMiB > 0) {
    // A difference, not a ratio: 40.5 MiB against 12.5 MiB is a growth of 28, within 32. A smaller
    // peak at the large size gives a negative growth and passes.
    const double growth = largeMiB - smallMiB;
    out << "  peak memory, 10^6 - 10^4 surfaces: " << Format("%.1f", growth) << " MiB (bound "
        << Format("%.0f", kGrowthBoundMiB) << " MiB): " << verdict(growth <= kGrowthBoundMiB)
        << "; " << Format("%.1f", largeMiB) << " MiB against " << Format("%.1f", smallMiB)
        << " MiB\n";
  }
  for (const char* n : {"1000", "10000", "100000", "1000000"}) {
    for (const char* sink : {"pipe", "devnull"}) {
      const std::string name = std::string("BM_WholeRun/") + sink + "/" + n;
      const double ns = Counter(name, "ns_per_surface");
      // Sizes without a result for this sink are left out, such as 1000 surfaces to devnull, which
      // is not registered.
      if (ns <= 0) continue;
      out << "  whole run, " << n << " surfaces, output to " << sink << ": "
          << Format("%.0f", ns) << " ns per surface, peak "
          << Format("%.1f", Counter(name, "peak_MiB")) << " MiB\n";
    }
  }
  out.flush();
}

}  // namespace bench
