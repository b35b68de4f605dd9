// One surface handled the way gradix does it (Run::ProcessSurface through CallMember, PutMember
// and Variants), against the bare editor calls: the same lookups and Invokes made straight on
// jedsim's IDispatch with nothing else. Both run against the in-process jedsim with no log, so
// the ratio of the two is what Gradix adds to the editor's own cost; the summary holds it to
// 1.5 as a guard against gross regressions.
//
// The angle stays at 45 degrees, as it does through a run. Two cases, so that every iteration
// makes the same calls:
// - change: a floor (normal 0, 0, 1) with flags 4. It lies below the threshold and gains the
//   floor flag: GetSurface, NormalX, NormalY, normalZ, SurfFlags, a read and a write of
//   surfflags, release; eight calls. After each iteration the benchmark puts the flags back to 4
//   directly in jedsim's level, the same way on both sides.
// - steady: the same floor already flagged (flags 5): the flag is in line and nothing is
//   written. GetSurface, the three normals, SurfFlags, release; six calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "scratch_file.h"
#include "host/automation.h"
#include "host/jed.h"
#include "jedsim.h"
#include "objects.h"
#include "plugin/run.h"
#include "plugin/surface.h"

namespace bench {
namespace {

enum class Case { Change, Steady };

const char* ScenarioOf(Case c) {
  return c == Case::Change ? "sector\nsurface 0 0 1 4\n" : "sector\nsurface 0 0 1 5\n";
}

// Puts the flags of the one surface back, straight in the level that jedsim holds.
class FlagReset {
 public:
  explicit FlagReset(IDispatch* level)
      : level_(*jedsim::Object::FromDispatch(level)->GetWorld().scenario.level),
        flags_(jedsim::Value::I4(4)) {}
  void operator()() { level_.SetFlags(0, 0, flags_); }

 private:
  jedsim::Level& level_;
  const jedsim::Value flags_;
};

[[noreturn]] void Die(const char* what, HRESULT hr) {
  std::fprintf(stderr, "gradix-bench: %s failed (0x%08x)\n", what, static_cast<unsigned>(hr));
  std::abort();
}

// --- Gradix ------------------------------------------------------------------------------

void BM_ProcessSurface(benchmark::State& state, Case c) {
  ScratchFile level("gradix-bench-surface", ScenarioOf(c));
  setenv("JEDSIM_LEVEL", level.Path().c_str(), 1);
  unsetenv("JEDSIM_LOG");
  {
    // ProcessSurface writes nothing: the console is never opened.
    gradix::StandardInput input;
    gradix::StandardOutput output;
    gradix::Console console(input, output);
    gradix::Run run(gradix::Outside{console, host::CreateAutomationObject, "."});
    run.App = host::CreateAutomationObject(jed::kProgId);
    jed::Read(run.App, jed::app::kLevel, run.Level);
    const long double threshold = gradix::FloorThreshold(run.Angle);
    FlagReset reset(run.Level.Raw().pdispVal);

    for (auto _ : state) {
      run.ProcessSurface(threshold, 0, 0);
      if (c == Case::Change) reset();
    }

    const auto iterations = static_cast<std::int64_t>(state.iterations());
    const std::int64_t changes = c == Case::Change ? iterations : 0;
    if (run.SurfacesProcessed != static_cast<std::int32_t>(iterations) ||
        run.FlagsAdded != static_cast<std::int32_t>(changes) || run.FlagsRemoved != 0) {
      state.SkipWithError("the counters do not match the calls made");
    }
    state.SetItemsProcessed(iterations);
  }
  unsetenv("JEDSIM_LEVEL");
}

// --- The bare calls ----------------------------------------------------------------------

// A member's name as the editor's IDispatch takes it.
std::basic_string<OLECHAR> Name(std::string_view name) { return {name.begin(), name.end()}; }

// The editor's side of one call and nothing more: the lookup, the DISPPARAMS, the Invoke.
struct Editor {
  LCID lcid;

  DISPID LookUp(IDispatch* target, const std::basic_string<OLECHAR>& name) const {
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name.c_str())};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, lcid, &id);
    if (FAILED(hr)) Die("GetIDsOfNames", hr);
    return id;
  }

  static void Invoke(IDispatch* target, DISPID id, WORD flags, DISPPARAMS& params,
                     VARIANT* result) {
    EXCEPINFO exception;
    std::memset(&exception, 0, sizeof exception);
    const HRESULT hr =
        target->Invoke(id, IID_NULL, 0, flags, &params, result, &exception, nullptr);
    if (hr != S_OK) Die("Invoke", hr);
  }

  // A read with no arguments into `result`, which holds no text or object.
  void Get(IDispatch* target, const std::basic_string<OLECHAR>& name, VARIANT& result) const {
    const DISPID id = LookUp(target, name);
    result.vt = VT_EMPTY;
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    Invoke(target, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, &result);
  }
};

// The names the calls send, taken from the program's own list of the editor's members.
struct Names {
  std::basic_string<OLECHAR> level = Name(jed::app::kLevel.name);
  std::basic_string<OLECHAR> getSurface = Name(jed::level::kGetSurface.name);
  std::basic_string<OLECHAR> normalX = Name(jed::surface::kNormalX.name);
  std::basic_string<OLECHAR> normalY = Name(jed::surface::kNormalY.name);
  std::basic_string<OLECHAR> normalZ = Name(jed::surface::kNormalZ.name);
  std::basic_string<OLECHAR> floorTestFlags = Name(jed::surface::kFloorTestFlags.name);
  std::basic_string<OLECHAR> changedFlags = Name(jed::surface::kChangedFlags.name);
  std::basic_string<OLECHAR> release = Name(jed::surface::kRelease.name);
};

// One surface: the calls that ProcessSurface makes for it, in its order. `change` is +1 to add
// the floor flag, 0 when the flag stays.
void BareSurface(const Editor& editor, const Names& names, IDispatch* level, VARIANT& surface,
                 int change) {
  LONG sectorIndex = 0, surfaceIndex = 0;
  const DISPID getSurface = editor.LookUp(level, names.getSurface);
  VariantClear(&surface);  // the previous surface goes before the editor hands out this one
  VARIANTARG args[2];
  std::memset(args, 0, sizeof args);
  args[1].vt = VT_I4 | VT_BYREF;
  args[1].plVal = &sectorIndex;
  args[0].vt = VT_I4 | VT_BYREF;
  args[0].plVal = &surfaceIndex;
  DISPPARAMS params{args, nullptr, 2, 0};
  editor.Invoke(level, getSurface, DISPATCH_METHOD, params, &surface);
  IDispatch* target = surface.pdispVal;

  VARIANT working, flags;
  editor.Get(target, names.normalX, working);
  editor.Get(target, names.normalY, working);
  editor.Get(target, names.normalZ, working);
  editor.Get(target, names.floorTestFlags, flags);
  if (change != 0) {
    editor.Get(target, names.changedFlags, working);
    const DISPID put = editor.LookUp(target, names.changedFlags);
    VARIANTARG value;
    std::memset(&value, 0, sizeof value);
    value.vt = VT_I4;
    value.lVal = working.lVal + change;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS write{&value, &named, 1, 1};
    editor.Invoke(target, put, DISPATCH_PROPERTYPUT, write, nullptr);
  }
  const DISPID release = editor.LookUp(target, names.release);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  editor.Invoke(target, release, DISPATCH_METHOD, none, nullptr);
}

void BM_ProcessSurfaceBare(benchmark::State& state, Case c) {
  ScratchFile file("gradix-bench-bare", ScenarioOf(c));
  IDispatch* app = nullptr;
  HRESULT hr = jedsim::CreateApplication(file.Path().c_str(), nullptr, IID_IDispatch,
                                         reinterpret_cast<void**>(&app));
  if (FAILED(hr)) Die("CreateApplication", hr);
  const Editor editor{GetThreadLocale()};
  const Names names;
  VARIANT level;
  VariantInit(&level);
  {
    const DISPID id = editor.LookUp(app, names.level);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    editor.Invoke(app, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, none, &level);
  }
  VARIANT surface;
  VariantInit(&surface);
  FlagReset reset(level.pdispVal);

  for (auto _ : state) {
    if (c == Case::Change) {
      BareSurface(editor, names, level.pdispVal, surface, +1);
      reset();
    } else {
      BareSurface(editor, names, level.pdispVal, surface, 0);
    }
  }

  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  VariantClear(&surface);
  VariantClear(&level);
  app->Release();
}

// Twelve short repetitions each, interleaved at random with the others (gradix-bench turns
// interleaving on), so that a busy machine slows both sides of a ratio alike; the summary takes
// the fastest repetition of each, and shows the medians beside them.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
#define GRADIX_SURFACE_BENCHMARK(function, name, c)                     \
  BENCHMARK_CAPTURE(function, name, c)                                  \
      ->Repetitions(12)                                                 \
      ->MinTime(0.1)                                                    \
      ->ComputeStatistics("min", Fastest)                               \
      ->DisplayAggregatesOnly(true)

GRADIX_SURFACE_BENCHMARK(BM_ProcessSurface, change, Case::Change);
GRADIX_SURFACE_BENCHMARK(BM_ProcessSurfaceBare, change, Case::Change);
GRADIX_SURFACE_BENCHMARK(BM_ProcessSurface, steady, Case::Steady);
GRADIX_SURFACE_BENCHMARK(BM_ProcessSurfaceBare, steady, Case::Steady);

}  // namespace
}  // namespace bench
