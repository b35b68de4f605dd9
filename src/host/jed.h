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
inline constexpr Query Version{"Version"};         // compared with the required version
inline constexpr Query VersionForMessage{"version"};  // read again for the version message
inline constexpr Query Level{"Level"};             // the level object
inline constexpr Query MapMode{"MapMode"};         // the map mode, saved at connection
inline constexpr Property SetMapMode{"MapMode"};   // integer 1 by value, or the saved one by reference
inline constexpr Command UpdateMap{"UpdateMap"};
inline constexpr Query NMultiSelected{"NMultiSelected"};  // integer 1 by value: selected surfaces
inline constexpr Command GetSelectedSF{"GetSelectedSF"};  // index by value, sector and surface by reference
inline constexpr Command Release{"release"};
}  // namespace app

namespace level {
inline constexpr Query Nsectors{"Nsectors"};
inline constexpr Query GetSector{"getsector"};    // sector index by value
inline constexpr Query GetSurface{"GetSurface"};  // sector and surface index, both by reference
}  // namespace level

namespace sector {
inline constexpr Query Nsurfaces{"nsurfaces"};
inline constexpr Command Release{"release"};
}  // namespace sector

namespace surface {
inline constexpr Query NormalX{"NormalX"};
inline constexpr Query NormalY{"NormalY"};
inline constexpr Query NormalZ{"normalZ"};
// The flags, one member sent in two spellings: the floor test reads "SurfFlags"; a flag change
// reads "surfflags" and writes it back, a Variant by value.
inline constexpr Query FloorTestFlags{"SurfFlags"};
inline constexpr Property ChangedFlags{"surfflags"};
inline constexpr Command Release{"release"};
}  // namespace surface

}  // namespace jed
