#include "plugin/traversal.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "host/jed.h"
#include "plugin/banner.h"
#include "plugin/connection.h"
#include "plugin/console.h"
#include "plugin/fail.h"
#include "plugin/run_state.h"
#include "plugin/surface.h"

namespace gradix {

namespace {

// A count from the editor less one, as the last index of a range.
std::int32_t LastIndex(const host::Variant& count) {
  return host::ToInteger(host::Subtract(count, host::Variant::FromInteger(1)));
}

void ProcessAllSurfaces() {
  host::Variant count;
  jed::Read(Level, jed::level::Nsectors, count);
  const std::int32_t lastSector = LastIndex(count);
  if (lastSector < 0) return;
  // Counted so that a last index of 2147483647 ends without stepping past it.
  for (std::int32_t sector = 0;; ++sector) {
    jed::Read(Level, jed::level::GetSector, Sector, {host::Arg::Int(sector)});
    jed::Read(Sector, jed::sector::Nsurfaces, count);
    const std::int32_t lastSurface = LastIndex(count);
    if (lastSurface >= 0) {
      for (std::int32_t surface = 0;; ++surface) {
        Write(".");
        ProcessSurface(sector, surface);
        if (surface == lastSurface) break;
      }
    }
    if (sector == lastSector) break;
  }
}

void ProcessSelectedSurfaces() {
  host::Variant count;
  jed::Read(App, jed::app::NMultiSelected, count, {host::Arg::Int(1)});
  const std::int32_t selected = host::ToInteger(count);
  if (selected == 0) FailWith(kNoSurfaceSelected);
  // The editor writes each selected surface's indices here; an entry it leaves unwritten is
  // handled with the indices of the one before.
  std::int32_t sectorHolder = 0;
  std::int32_t surfaceHolder = 0;
  for (std::int32_t index = 0; index < selected; ++index) {
    Write(".");
    jed::Run(App, jed::app::GetSelectedSF,
             {host::Arg::Int(index), host::Arg::IntRef(sectorHolder),
              host::Arg::IntRef(surfaceHolder)});
    ProcessSurface(sectorHolder, surfaceHolder);
  }
}

// `prefix`, `value` in plain decimal, `suffix`.
void WriteCountLine(std::string_view prefix, std::int32_t value, std::string_view suffix) {
  char line[64];
  char* at = line;
  at = std::copy(prefix.begin(), prefix.end(), at);
  at = std::to_chars(at, line + sizeof line, value).ptr;
  at = std::copy(suffix.begin(), suffix.end(), at);
  WriteLine(std::string_view(line, static_cast<std::size_t>(at - line)));
}

}  // namespace

void ProcessSurfaces() {
  WriteLine();
  WriteLine(SectionHeader("WORKING"));
  if (ProcessAll) {
    ProcessAllSurfaces();
  } else {
    ProcessSelectedSurfaces();
  }
}

void FinishAndReport() {
  CloseConnection();
  WriteLine();
  WriteLine();
  WriteLine(SectionHeader("REPORT"));
  WriteLine();
  WriteCountLine("Surfaces Processed: ", SurfacesProcessed, ".");
  WriteCountLine("Floor Flag Added to ", FlagsAdded, " Surface(s).");
  WriteCountLine("Floor Flag Removed from ", FlagsRemoved, " Surface(s).");
  WriteLine();
  WriteLine("Press Enter to Exit.");
  WaitForEnter();
}

}  // namespace gradix
