// One surface handled the way gradix does it (ProcessSurface through CallMember, PutMember and
// Variants), against the floor: the very same editor calls made straight on jedsim's IDispatch
// with nothing else. Both run against the in-process jedsim with no log, so the ratio of the
// two is what Gradix adds to the editor's own cost.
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
#include <vector>

#include "scratch_file.h"
#include "host/automation.h"
#include "host/jed.h"
#include "jedsim.h"
#include "objects.h"
#include "plugin/run_state.h"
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
      : level_(*jedsim::Object::FromDispatch(level)->world().scenario.level),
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
  setenv("JEDSIM_LEVEL", level.path().c_str(), 1);
  unsetenv("JEDSIM_LOG");
  gradix::App = host::CreateAutomationObject(jed::kProgId);
  jed::Read(gradix::App, jed::app::Level, gradix::Level);
  gradix::SurfacesProcessed = gradix::FlagsAdded = gradix::FlagsRemoved = 0;
  gradix::RemoveFloorFlag = false;
  gradix::Angle = 45;
  FlagReset reset(gradix::Level.Raw().pdispVal);

  for (auto _ : state) {
    gradix::ProcessSurface(0, 0);
    if (c == Case::Change) reset();
  }

  const auto iterations = static_cast<std::int64_t>(state.iterations());
  const std::int64_t changes = c == Case::Change ? iterations : 0;
  if (gradix::SurfacesProcessed != static_cast<std::int32_t>(iterations) ||
      gradix::FlagsAdded != static_cast<std::int32_t>(changes) || gradix::FlagsRemoved != 0) {
    state.SkipWithError("the counters do not match the calls made");
  }
  state.SetItemsProcessed(iterations);
  gradix::Surface.Clear();
  gradix::Level.Clear();
  gradix::App.Clear();
  unsetenv("JEDSIM_LEVEL");
}

// --- The floor ---------------------------------------------------------------------------

constexpr OLECHAR kLevel[] = u"Level";
constexpr OLECHAR kGetSurface[] = u"GetSurface";
constexpr OLECHAR kNormalX[] = u"NormalX";
constexpr OLECHAR kNormalY[] = u"NormalY";
constexpr OLECHAR kNormalZ[] = u"normalZ";
constexpr OLECHAR kSurfFlags[] = u"SurfFlags";
constexpr OLECHAR kSurfflags[] = u"surfflags";
constexpr OLECHAR kRelease[] = u"release";

// The editor's side of one call and nothing more: the lookup, the DISPPARAMS, the Invoke.
// `cached` skips the lookup and uses the id of the first one, to show what caching would save.
template <bool cached>
struct Editor {
  LCID lcid;

  DISPID LookUp(IDispatch* target, const OLECHAR* name, DISPID& memo) const {
    if (cached && memo != DISPID_UNKNOWN) return memo;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    const HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, lcid, &memo);
    if (FAILED(hr)) Die("GetIDsOfNames", hr);
    return memo;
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
  void Get(IDispatch* target, const OLECHAR* name, DISPID& memo, VARIANT& result) const {
    const DISPID id = LookUp(target, name, memo);
    result.vt = VT_EMPTY;
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    Invoke(target, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, &result);
  }
};

// Dispatch ids, remembered only by the cached variant.
struct Memo {
  DISPID getSurface = DISPID_UNKNOWN, normalX = DISPID_UNKNOWN, normalY = DISPID_UNKNOWN,
         normalZ = DISPID_UNKNOWN, surfFlags = DISPID_UNKNOWN, flagsRead = DISPID_UNKNOWN,
         flagsWrite = DISPID_UNKNOWN, release = DISPID_UNKNOWN;
};

// One surface: the calls that ProcessSurface makes for it, in its order. `change` is +1 to add
// the floor flag, 0 when the flag stays.
template <bool cached>
void FloorSurface(const Editor<cached>& editor, Memo& memo, IDispatch* level, VARIANT& surface,
                  int change) {
  LONG sectorIndex = 0, surfaceIndex = 0;
  const DISPID getSurface = editor.LookUp(level, kGetSurface, memo.getSurface);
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
  editor.Get(target, kNormalX, memo.normalX, working);
  editor.Get(target, kNormalY, memo.normalY, working);
  editor.Get(target, kNormalZ, memo.normalZ, working);
  editor.Get(target, kSurfFlags, memo.surfFlags, flags);
  if (change != 0) {
    editor.Get(target, kSurfflags, memo.flagsRead, working);
    const DISPID put = editor.LookUp(target, kSurfflags, memo.flagsWrite);
    VARIANTARG value;
    std::memset(&value, 0, sizeof value);
    value.vt = VT_I4;
    value.lVal = working.lVal + change;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS write{&value, &named, 1, 1};
    editor.Invoke(target, put, DISPATCH_PROPERTYPUT, write, nullptr);
  }
  const DISPID release = editor.LookUp(target, kRelease, memo.release);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  editor.Invoke(target, release, DISPATCH_METHOD, none, nullptr);
}

template <bool cached>
void Floor(benchmark::State& state, Case c) {
  ScratchFile file("gradix-bench-floor", ScenarioOf(c));
  IDispatch* app = nullptr;
  HRESULT hr = jedsim::CreateApplication(file.path().c_str(), nullptr, IID_IDispatch,
                                         reinterpret_cast<void**>(&app));
  if (FAILED(hr)) Die("CreateApplication", hr);
  const Editor<cached> editor{GetThreadLocale()};
  VARIANT level;
  VariantInit(&level);
  DISPID levelId = DISPID_UNKNOWN;
  {
    const DISPID id = editor.LookUp(app, kLevel, levelId);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    editor.Invoke(app, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, none, &level);
  }
  VARIANT surface;
  VariantInit(&surface);
  Memo memo;
  FlagReset reset(level.pdispVal);

  for (auto _ : state) {
    if (c == Case::Change) {
      FloorSurface(editor, memo, level.pdispVal, surface, +1);
      reset();
    } else {
      FloorSurface(editor, memo, level.pdispVal, surface, 0);
    }
  }

  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  VariantClear(&surface);
  VariantClear(&level);
  app->Release();
}

void BM_ProcessSurfaceFloor(benchmark::State& state, Case c) { Floor<false>(state, c); }
// Not a target: the floor with every dispatch id looked up once and kept, what caching the
// ids would save. Gradix keeps to looking every id up on every call.
void BM_ProcessSurfaceFloorCachedIds(benchmark::State& state, Case c) { Floor<true>(state, c); }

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
GRADIX_SURFACE_BENCHMARK(BM_ProcessSurfaceFloor, change, Case::Change);
GRADIX_SURFACE_BENCHMARK(BM_ProcessSurfaceFloorCachedIds, change, Case::Change);
GRADIX_SURFACE_BENCHMARK(BM_ProcessSurface, steady, Case::Steady);
GRADIX_SURFACE_BENCHMARK(BM_ProcessSurfaceFloor, steady, Case::Steady);
GRADIX_SURFACE_BENCHMARK(BM_ProcessSurfaceFloorCachedIds, steady, Case::Steady);

}  // namespace
}  // namespace bench
