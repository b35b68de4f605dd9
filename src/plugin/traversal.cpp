// The walk over the level's surfaces (Run::ProcessSurfaces): every surface of every sector, or
// the selected ones, each after its own progress dot.
#include "host/jed.h"
#include "plugin/diagnostics.h"
#include "plugin/frame.h"
#include "plugin/run.h"
#include "plugin/surface.h"

namespace gradix {

namespace {

constexpr char kNoSurfaceSelected[] = "No Surface Selected";

// A count that reading `member` on `target` gave, less one, as the last index of a range.
std::int32_t LastIndex(const host::Variant& target, jed::Query member, const host::Variant& count) {
  return UseValue(target, member.name, count, [&] {
    return host::ToInteger(host::Subtract(count, host::Variant::FromInteger(1)));
  });
}

}  // namespace

void Run::ProcessSurfaces() {
  outside.console.WriteLine();
  outside.console.WriteLine(SectionHeader("WORKING"));
  // The options are final here: one threshold for the whole walk.
  const long double threshold = FloorThreshold(Angle);
  if (ProcessAll) {
    ProcessAllSurfaces(threshold);
  } else {
    ProcessSelectedSurfaces(threshold);
  }
}

void Run::ProcessAllSurfaces(long double threshold) {
  host::Variant count;
  jed::Read(Level, jed::level::kNsectors, count);
  const std::int32_t lastSector = LastIndex(Level, jed::level::kNsectors, count);
  if (lastSector < 0) return;
  // Counted so that a last index of 2147483647 ends without stepping past it.
  for (std::int32_t sector = 0;; ++sector) {
    sectorAt = sector;
    jed::Read(Level, jed::level::kGetSector, Sector, {host::Arg::Int(sector)});
    jed::Read(Sector, jed::sector::kNsurfaces, count);
    const std::int32_t lastSurface = LastIndex(Sector, jed::sector::kNsurfaces, count);
    if (lastSurface >= 0) {
      for (std::int32_t surface = 0;; ++surface) {
        outside.console.Write(".");
        ProcessSurface(threshold, sector, surface);
        if (surface == lastSurface) break;
      }
    }
    if (sector == lastSector) break;
  }
}

void Run::ProcessSelectedSurfaces(long double threshold) {
  host::Variant count;
  jed::Read(App, jed::app::kNMultiSelected, count, {host::Arg::Int(1)});
  const std::int32_t selected =
      UseValue(App, jed::app::kNMultiSelected.name, count, [&] { return host::ToInteger(count); });
  if (selected == 0) {
    outside.Diagnose([&] {
      return "gradix: No Surface Selected: " +
             DescribeRead(jed::app::kNMultiSelected.name, count);
    });
    FailWith(kNoSurfaceSelected);
  }
  // The editor writes each selected surface's indices here; an entry it leaves unwritten is
  // handled with the indices of the one before.
  std::int32_t sectorHolder = 0;
  std::int32_t surfaceHolder = 0;
  for (std::int32_t index = 0; index < selected; ++index) {
    outside.console.Write(".");
    jed::Call(App, jed::app::kGetSelectedSF,
              {host::Arg::Int(index), host::Arg::IntRef(sectorHolder),
               host::Arg::IntRef(surfaceHolder)});
    ProcessSurface(threshold, sectorHolder, surfaceHolder);
  }
}

}  // namespace gradix
