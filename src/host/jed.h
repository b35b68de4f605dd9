// The editor's members as the program calls them, each with its call kind: a Query is a call
// that takes a result (jed::Read), a Command a call without one (jed::Call), a Property a write
// (jed::Write). A member that the program calls in more than one way or place has a constant for
// each. This is the one list of the members: the tests and the benchmarks take their names from
// here.
// Names are sent exactly as written here. The editor, and the stand-in editor too, look names up
// whatever their letter case, so the case changes no answer; but it stands in the stand-in's
// log, which the transcripts compare byte for byte.
#pragma once

#include <initializer_list>
#include <string_view>

#include "host/automation.h"

namespace jed {

struct Query {
  std::string_view name;
};
struct Command {
  std::string_view name;
};
struct Property {
  std::string_view name;
};

inline void Read(const host::Variant& target, Query member, host::Variant& result,
                 std::initializer_list<host::Arg> args = {}) {
  host::CallMember(target, member.name, args, &result);
}
inline void Call(const host::Variant& target, Command member,
                 std::initializer_list<host::Arg> args = {}) {
  host::CallMember(target, member.name, args, nullptr);
}
inline void Write(const host::Variant& target, Property member, const host::Arg& value) {
  host::PutMember(target, member.name, value);
}
// A property can be read too: a call under the same name that takes a result.
inline void Read(const host::Variant& target, Property member, host::Variant& result) {
  host::CallMember(target, member.name, {}, &result);
}

inline constexpr const char kProgId[] = "JED.App";

namespace app {
inline constexpr Query kVersion{"Version"};            // compared with the required version
inline constexpr Query kVersionForMessage{"version"};  // read again for the version message
inline constexpr Query kLevel{"Level"};                // the level object
inline constexpr Query kMapMode{"MapMode"};            // the map mode, saved at connection
inline constexpr Property kSetMapMode{"MapMode"};      // 1 by value, or the saved mode by reference
inline constexpr Command kUpdateMap{"UpdateMap"};
inline constexpr Query kNMultiSelected{"NMultiSelected"};  // 1 by value: the selected surfaces
inline constexpr Command kGetSelectedSF{"GetSelectedSF"};  // index; sector, surface by reference
inline constexpr Command kRelease{"release"};
}  // namespace app

namespace level {
inline constexpr Query kNsectors{"Nsectors"};
inline constexpr Query kGetSector{"getsector"};    // sector index by value
inline constexpr Query kGetSurface{"GetSurface"};  // sector and surface index, both by reference
}  // namespace level

namespace sector {
inline constexpr Query kNsurfaces{"nsurfaces"};
inline constexpr Command kRelease{"release"};
}  // namespace sector

namespace surface {
inline constexpr Query kNormalX{"NormalX"};
inline constexpr Query kNormalY{"NormalY"};
inline constexpr Query kNormalZ{"normalZ"};
// The flags, one member sent in two spellings: the floor test reads "SurfFlags"; a flag change
// reads "surfflags" and writes it back, a Variant by value.
inline constexpr Query kFloorTestFlags{"SurfFlags"};
inline constexpr Property kChangedFlags{"surfflags"};
inline constexpr Command kRelease{"release"};
}  // namespace surface

}  // namespace jed
