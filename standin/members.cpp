/*
 * Holds the table of members that the editor's objects answer, and carries out calls on them.
 * FindMember looks a row up by name or dispatch id; InvokeMember checks a call against the row's
 * use and arguments, then runs its answer function. Those functions leave a value, an object key
 * or an exception text in the Call and return the matching status. Dispatch ids follow from the
 * order of the rows, which a check at compile time guards.
 */
#include "members.h"

#include <iterator>

#include "text.h"

namespace jedsim {

namespace {

using Kind = ObjectKind;
using Use = Member::Use;
using Arg = Args::Kind;

HRESULT Fail(Call& call, const char* text) {
  call.exception = Ole(text);
  return DISP_E_EXCEPTION;
}

HRESULT Answer(Call& call, const Value& value) {
  call.hasValue = true;
  call.value = value;
  return S_OK;
}

// Only the key is recorded here, no object is made; indices that the kind does not use stay 0.
HRESULT AnswerObject(Call& call, Kind kind, std::int64_t sector = 0, std::int64_t surface = 0) {
  call.object = ObjectKey{kind, sector, surface};
  return S_OK;
}

Value CountAsI4(std::int64_t count) { return Value::I4(static_cast<std::int32_t>(count)); }

// A property write stores any value but an object. The value refused is rgvarg[0], the index
// that argError holds from the start.
HRESULT Store(Call& call, Value& into) {
  // Converting into a local first leaves `into` as it was when the value is refused.
  Value v;
  if (!ValueFromVariant(*call.putValue, v)) return DISP_E_TYPEMISMATCH;
  into = std::move(v);
  return S_OK;
}

Level& LevelOf(Call& call) { return *call.scenario.level; }

// ---- app

HRESULT Version(Call& call) { return Answer(call, call.scenario.version); }

HRESULT LevelObject(Call& call) { return AnswerObject(call, Kind::Level); }

HRESULT MapMode(Call& call) {
  // One function serves reads and writes; InvokeMember lets a write through only to rows marked
  // Property.
  return call.put ? Store(call, call.mapMode) : Answer(call, call.mapMode);
}

HRESULT UpdateMap(Call&) { return S_OK; }

// The optional argument is accepted and has no effect.
HRESULT NMultiSelected(Call& call) {
  const Scenario& s = call.scenario;
  // A count given by the scenario wins, even where it differs from the number of selections that
  // GetSelectedSF can reach.
  if (s.selected) return Answer(call, *s.selected);
  return Answer(call, CountAsI4(static_cast<std::int64_t>(s.selections.size())));
}

HRESULT GetSelectedSF(Call& call) {
  const Scenario& s = call.scenario;
  const std::int64_t index = call.integer[0];
  // Indices count from 0: with the demo level's four selections, 0 to 3 are answered and 4 fails.
  if (index < 0 || static_cast<std::uint64_t>(index) >= s.selections.size()) {
    return Fail(call, "No such selection");
  }
  const Selection& sel = s.selections[static_cast<std::size_t>(index)];
  // A selection marked `none` still succeeds but writes to neither reference, so the caller's
  // variables keep what they held.
  if (!sel.none) {
    WriteIntegerThrough(call.Arg(1), sel.sector);
    WriteIntegerThrough(call.Arg(2), sel.surface);
  }
  return S_OK;
}

// ---- level

HRESULT Nsectors(Call& call) {
  const Scenario& s = call.scenario;
  return Answer(call, s.nsectors ? *s.nsectors : CountAsI4(s.level->SectorCount()));
}

HRESULT GetSector(Call& call) {
  const std::int64_t sector = call.integer[0];
  // The bound is the level's real sector count, not the value that Nsectors may answer from the
  // scenario.
  if (sector < 0 || sector >= LevelOf(call).SectorCount()) return Fail(call, "No such sector");
  return AnswerObject(call, Kind::Sector, sector);
}

HRESULT GetSurface(Call& call) {
  const std::int64_t sector = call.integer[0];
  const std::int64_t surface = call.integer[1];
  // Written before the indices are checked, as a careless editor would.
  if (call.scenario.scribble) {
    // InvokeMember has already read the indices into call.integer, so overwriting the caller's
    // variables does not change which surface is answered.
    WriteIntegerThrough(call.Arg(0), 999);
    WriteIntegerThrough(call.Arg(1), 999);
  }
  const Level& level = LevelOf(call);
  // The sector must be checked first, since SurfaceCount may only be asked about a sector that
  // exists.
  if (sector < 0 || sector >= level.SectorCount()) return Fail(call, "No such sector");
  if (surface < 0 || surface >= level.SurfaceCount(sector)) return Fail(call, "No such surface");
  return AnswerObject(call, Kind::Surface, sector, surface);
}

// ---- sector

HRESULT Nsurfaces(Call& call) {
  return Answer(call, LevelOf(call).NsurfacesAnswer(call.self.sector));
}

// ---- surface

template <int Axis>
HRESULT Normal(Call& call) {
  return Answer(call, LevelOf(call).Normal(call.self.sector, call.self.surface, Axis));
}

HRESULT SurfFlags(Call& call) {
  Level& level = LevelOf(call);
  const std::int64_t s = call.self.sector;
  const std::int64_t i = call.self.surface;
  if (!call.put) return Answer(call, level.Flags(s, i));
  Value flags;
  // The new value goes through a local, so a refused one returns before the level is touched.
  if (HRESULT hr = Store(call, flags); FAILED(hr)) return hr;
  level.SetFlags(s, i, flags);
  return S_OK;
}

constexpr Args kNone{};
constexpr Args kIndex{1, 0, {Arg::Integer}};
// The index goes in; the sector and surface come back through the two references.
constexpr Args kSelection{3, 0, {Arg::Integer, Arg::IntegerOut, Arg::IntegerOut}};

// A row's place sets its member's dispatch id (IdOfRow): a new member goes after the last row of
// its object, so that no id that a client may hold moves.
constexpr Member kMembers[] = {
    {Kind::App, "Version", Use::Get, kNone, Version},
    {Kind::App, "Level", Use::Get, kNone, LevelObject},
    {Kind::App, "MapMode", Use::Property, kNone, MapMode},
    {Kind::App, "UpdateMap", Use::Method, kNone, UpdateMap},
    {Kind::App, "NMultiSelected", Use::Get, {0, 1, {Arg::Integer}}, NMultiSelected},
    {Kind::App, "GetSelectedSF", Use::Method, kSelection, GetSelectedSF},
    {Kind::App, "release", Use::Release, kNone, nullptr},

    {Kind::Level, "Nsectors", Use::Get, kNone, Nsectors},
    {Kind::Level, "getsector", Use::Get, kIndex, GetSector},
    {Kind::Level, "GetSurface", Use::Get, {2, 0, {Arg::Integer, Arg::Integer}}, GetSurface},

    {Kind::Sector, "nsurfaces", Use::Get, kNone, Nsurfaces},
    {Kind::Sector, "release", Use::Release, kNone, nullptr},

    {Kind::Surface, "NormalX", Use::Get, kNone, Normal<0>},
    {Kind::Surface, "NormalY", Use::Get, kNone, Normal<1>},
    {Kind::Surface, "NormalZ", Use::Get, kNone, Normal<2>},
    {Kind::Surface, "SurfFlags", Use::Property, kNone, SurfFlags},
    {Kind::Surface, "release", Use::Release, kNone, nullptr},
};

// A member's dispatch id is ten times its object's number plus its place among that object's
// rows, counting from 1: the ids jedsim has always answered ("Version" 1, "Nsectors" 11,
// "nsurfaces" 21, "NormalX" 31), which a client may have kept.
constexpr DISPID IdOfRow(std::size_t row) {
  // GetSurface is the third Level row and Level is object 1, so two earlier rows match, place ends
  // at 3 and the id is 13.
  DISPID place = 1;
  for (std::size_t r = 0; r < row; ++r) place += kMembers[r].object == kMembers[row].object;
  return 10 * static_cast<DISPID>(kMembers[row].object) + place;
}

constexpr bool TableIsSound() {
  for (std::size_t r = 0; r < std::size(kMembers); ++r) {
    const Member& m = kMembers[r];
    // The app's ids start at 1 and the level's at 11, so an eleventh app row would take the id of
    // Nsectors; the limit of nine stops short of that.
    if (IdOfRow(r) - 10 * static_cast<DISPID>(m.object) > 9) return false;  // ids would overlap
    // InvokeMember uses an argument's position to index both the row's kinds and call.integer, so
    // a row may not declare more than kMost.
    if (m.args.required + m.args.optional > Args::kMost) return false;
    for (std::size_t before = 0; before < r; ++before) {
      if (kMembers[before].object == m.object && EqualsIgnoreCase(kMembers[before].name, m.name)) {
        return false;  // a lookup by name would find only the first
      }
    }
  }
  return true;
}
static_assert(TableIsSound(), "each object: at most nine members, names distinct in any case");

// For an Integer the value is stored in `integer`. For an IntegerOut only the type is checked and
// `integer` is left alone; the answer function writes through the argument itself later.
bool IsIntegerArg(Arg kind, const VARIANT& v, std::int64_t& integer) {
  return kind == Arg::Integer ? IntegerFromVariant(v, integer) : IsIntegerReference(v);
}

}  // namespace

std::span<const Member> Members() { return kMembers; }

// The kind is needed as well as the name, because "release" stands in the table for three objects.
// Null when the object has no such member.
const Member* FindMember(Kind kind, const OLECHAR* name) {
  for (const Member& m : kMembers) {
    if (m.object == kind && EqualsIgnoreCase(name, m.name)) return &m;
  }
  return nullptr;
}

// An id counts only for its own object: 11 finds Nsectors on a level but nothing on a sector.
const Member* FindMember(Kind kind, DISPID id) {
  for (std::size_t r = 0; r < std::size(kMembers); ++r) {
    if (kMembers[r].object == kind && IdOfRow(r) == id) return &kMembers[r];
  }
  return nullptr;
}

// `member` must be a row of the table itself, as FindMember and Members give it; the row number
// comes from its address, so a copy will not do.
DISPID DispatchIdOf(const Member& member) {
  return IdOfRow(static_cast<std::size_t>(&member - kMembers));
}

HRESULT InvokeMember(const Member& m, Call& call) {
  if (call.put && m.use != Use::Property) return DISP_E_MEMBERNOTFOUND;
  const UINT given = call.Positional();
  // A write carries its new value in putValue and so may have no positional arguments. Otherwise
  // the count must lie in the row's range: NMultiSelected takes 0 or 1, GetSelectedSF exactly 3.
  const bool countFits = call.put ? given == 0
                                  : given >= m.args.required &&
                                        given <= UINT{m.args.required} + m.args.optional;
  if (!countFits) return DISP_E_BADPARAMCOUNT;
  for (UINT k = 0; k < given; ++k) {
    if (!IsIntegerArg(m.args.kinds[k], call.Arg(k), call.integer[k])) {
      // `k` counts from the first argument, but rgvarg holds them last first, so the index
      // reported has to be converted: of three positional arguments, the first is rgvarg[2].
      call.argError = call.ArgIndex(k);
      return DISP_E_TYPEMISMATCH;
    }
  }
  // Release rows have a null answer function, so they must return before the call below. No
  // reference count changes here.
  if (m.use == Use::Release) return S_OK;
  return m.answer(call);
}

}  // namespace jedsim
