// The run state: the settings, counters, saved map mode and editor objects that the stages of
// a run share. One instance, alive for the whole process; the stages read and write it directly.
#pragma once

#include <cstdint>
#include <string>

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

// Settings, changed only by the option prompts. `Angle` is in degrees.
extern std::int32_t Angle;
extern bool ProcessAll;
extern bool RemoveFloorFlag;

// Counters for the report. They only ever grow by one, through CountOne.
extern std::int32_t SurfacesProcessed;
extern std::int32_t FlagsAdded;
extern std::int32_t FlagsRemoved;

// The editor's map mode as found at connection, handed back at the end.
extern std::int32_t SavedMapMode;

// The editor's objects: the application, its level, the sector fetched last and the surface
// processed last. Each holds one counted reference, dropped at shut-down.
extern host::Variant App;
extern host::Variant Level;
extern host::Variant Sector;
extern host::Variant Surface;

// The decimal symbol of the user's locale, read once at start-up.
extern std::string DecimalSymbol;

// Adds one to a counter; past 2147483647 it wraps to -2147483648 instead of overflowing.
inline void CountOne(std::int32_t& counter) noexcept {
  counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
}

// True when `value` holds a reference to an editor object (directly or by reference).
inline bool HoldsObject(const host::Variant& value) noexcept {
  return (value.Type() & VT_TYPEMASK) == VT_DISPATCH;
}

// Reads the locale's decimal symbol into DecimalSymbol; "." when it cannot be read.
void ReadDecimalSymbol();

}  // namespace gradix
