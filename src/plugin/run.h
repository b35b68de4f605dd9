// One run of the plug-in: its state (the settings, counters, saved map mode and editor objects)
// and the five stages over it. The run driver makes one Run, calls the stages in order, and lets
// the Run go before it uninitialises COM; the stages share nothing but the Run's fields.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "host/variant.h"

namespace gradix {

struct Vec3 {
  float x;
  float y;
  float z;
};

// The lowest editor version the plug-in works with.
inline constexpr double RequiredHostVersion = 0.8;
// The editor's upward direction is the z axis.
inline constexpr Vec3 UpVector{0.0f, 0.0f, 1.0f};

struct Run {
  // `decimalSymbol` is the user's locale's, read at start-up; the version message uses it.
  explicit Run(std::string decimalSymbol) : DecimalSymbol(std::move(decimalSymbol)) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // The stages, in the order the run driver calls them.

  // Writes the banner.
  void ShowBanner();
  // Creates "JED.App" into App, refuses an editor older than RequiredHostVersion, fetches Level,
  // saves the map mode into SavedMapMode and switches the editor to map mode 1.
  void ConnectToHost();
  // Asks the three questions and sets Angle, ProcessAll and RemoveFloorFlag.
  void AskOptions();
  // Every surface of every sector (ProcessAll), or every selected surface, each after its own
  // progress dot, handed to ProcessSurface. Every bound is read from the editor once.
  void ProcessSurfaces();
  // Closes the connection, writes the report and waits for Enter.
  void FinishAndReport();

  // Steps of the stages.

  // The two walks of ProcessSurfaces: every surface of every sector, or the selected ones.
  void ProcessAllSurfaces(long double threshold);
  void ProcessSelectedSurfaces(long double threshold);

  // Fetches the surface into Surface, judges it against `threshold` (FloorThreshold of Angle),
  // adds its floor flag below the threshold or (with RemoveFloorFlag) removes it at or above,
  // keeps the counters, and calls the editor's "release" on it.
  void ProcessSurface(long double threshold, std::int32_t sectorIndex,
                      std::int32_t surfaceIndex);
  // Puts the saved map mode back, lets the editor update its map, and calls the editor's
  // "release" on the sector held last (when there is one) and on the application.
  void CloseConnection();

  // Settings, changed only by the option prompts. `Angle` is in degrees.
  std::int32_t Angle = 45;
  bool ProcessAll = true;
  bool RemoveFloorFlag = false;

  // Counters for the report. They only ever grow by one, through CountOne.
  std::int32_t SurfacesProcessed = 0;
  std::int32_t FlagsAdded = 0;
  std::int32_t FlagsRemoved = 0;

  // The editor's map mode as found at connection; handed back only when a run completes.
  std::int32_t SavedMapMode = 0;

  // The editor's objects: the application, its level, the sector fetched last and the surface
  // processed last. Each holds one counted reference. Members are destroyed in the reverse of
  // this order, so a Run lets go of Surface, Sector, Level and then App: each object before the
  // one it was fetched from.
  host::Variant App;
  host::Variant Level;
  host::Variant Sector;
  host::Variant Surface;

  std::string DecimalSymbol;
};

// Adds one to a counter; past 2147483647 it wraps to -2147483648 instead of overflowing.
inline void CountOne(std::int32_t& counter) noexcept {
  counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
}

// True when `value` holds a reference to an editor object (directly or by reference).
inline bool HoldsObject(const host::Variant& value) noexcept {
  return (value.Type() & VT_TYPEMASK) == VT_DISPATCH;
}

// The decimal symbol of the user's locale; "." when it cannot be read.
std::string ReadDecimalSymbol();

}  // namespace gradix
