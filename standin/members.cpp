#include "members.h"

#include <limits>

namespace jedsim {

namespace {

using Use = Member::Use;

constexpr Member kAppMembers[] = {
    {"Version", 1, Use::Get},        {"Level", 2, Use::Get},
    {"MapMode", 3, Use::Property},   {"UpdateMap", 4, Use::Method},
    {"NMultiSelected", 5, Use::Get}, {"GetSelectedSF", 6, Use::Method},
    {"release", 7, Use::Method},
};
constexpr Member kLevelMembers[] = {
    {"Nsectors", 11, Use::Get}, {"getsector", 12, Use::Get}, {"GetSurface", 13, Use::Get},
};
constexpr Member kSectorMembers[] = {
    {"nsurfaces", 21, Use::Get}, {"release", 22, Use::Method},
};
constexpr Member kSurfaceMembers[] = {
    {"NormalX", 31, Use::Get},       {"NormalY", 32, Use::Get}, {"NormalZ", 33, Use::Get},
    {"SurfFlags", 34, Use::Property}, {"release", 35, Use::Method},
};

struct Table {
  const Member* begin;
  const Member* end;
};

Table MembersOf(Object::Kind kind) {
  switch (kind) {
    case Object::Kind::App: return {std::begin(kAppMembers), std::end(kAppMembers)};
    case Object::Kind::Level: return {std::begin(kLevelMembers), std::end(kLevelMembers)};
    case Object::Kind::Sector: return {std::begin(kSectorMembers), std::end(kSectorMembers)};
    case Object::Kind::Surface: return {std::begin(kSurfaceMembers), std::end(kSurfaceMembers)};
    case Object::Kind::Dummy: break;
  }
  return {nullptr, nullptr};
}

HRESULT Fail(Call& call, const char* text) {
  call.exception = Ole(text);
  return DISP_E_EXCEPTION;
}

void Answer(Call& call, const Value& value) {
  call.hasValue = true;
  call.value = value;
}

void AnswerObject(Call& call, Object::Kind kind, std::int64_t sector = 0,
                  std::int64_t surface = 0) {
  if (call.wantResult) call.object = Object::Get(call.self.sharedWorld(), kind, sector, surface);
}

// The K-th argument as an integer in any integer form.
HRESULT IntegerArg(Call& call, UINT k, std::int64_t& out) {
  if (IntegerFromVariant(call.arg(k), out)) return S_OK;
  call.argError = call.argIndex(k);
  return DISP_E_TYPEMISMATCH;
}

HRESULT Store(Call& call, Value& into) {
  Value v;
  if (!ValueFromVariant(*call.putValue, v)) {
    call.argError = 0;
    return DISP_E_TYPEMISMATCH;
  }
  into = std::move(v);
  return S_OK;
}

HRESULT InvokeApp(const Member& m, Call& call) {
  World& w = call.self.world();
  const Scenario& s = w.scenario;
  switch (m.id) {
    case 1: Answer(call, s.version); return S_OK;
    case 2: AnswerObject(call, Object::Kind::Level); return S_OK;
    case 3:
      if (call.put) return Store(call, w.mapMode);
      Answer(call, w.mapMode);
      return S_OK;
    case 4: return S_OK;
    case 5: {
      if (call.positional() > 1) return DISP_E_BADPARAMCOUNT;
      std::int64_t which;
      if (call.positional() == 1) {
        if (HRESULT hr = IntegerArg(call, 0, which); FAILED(hr)) return hr;
      }
      Answer(call, s.selected ? *s.selected
                              : Value::I4(static_cast<std::int32_t>(s.selections.size())));
      return S_OK;
    }
    case 6: {
      if (call.positional() != 3) return DISP_E_BADPARAMCOUNT;
      std::int64_t index;
      if (HRESULT hr = IntegerArg(call, 0, index); FAILED(hr)) return hr;
      for (UINT k = 1; k <= 2; ++k) {
        if (!IsIntegerReference(call.arg(k))) {
          call.argError = call.argIndex(k);
          return DISP_E_TYPEMISMATCH;
        }
      }
      if (index < 0 || static_cast<std::uint64_t>(index) >= s.selections.size()) {
        return Fail(call, "No such selection");
      }
      const Selection& sel = s.selections[static_cast<std::size_t>(index)];
      if (!sel.none) {
        WriteIntegerThrough(call.arg(1), sel.sector);
        WriteIntegerThrough(call.arg(2), sel.surface);
      }
      return S_OK;
    }
    default: return E_UNEXPECTED;
  }
}

HRESULT InvokeLevel(const Member& m, Call& call) {
  World& w = call.self.world();
  const Level& level = *w.scenario.level;
  switch (m.id) {
    case 11:
      Answer(call, w.scenario.nsectors
                       ? *w.scenario.nsectors
                       : Value::I4(static_cast<std::int32_t>(level.SectorCount())));
      return S_OK;
    case 12: {
      if (call.positional() != 1) return DISP_E_BADPARAMCOUNT;
      std::int64_t sector;
      if (HRESULT hr = IntegerArg(call, 0, sector); FAILED(hr)) return hr;
      if (sector < 0 || sector >= level.SectorCount()) return Fail(call, "No such sector");
      AnswerObject(call, Object::Kind::Sector, sector);
      return S_OK;
    }
    case 13: {
      if (call.positional() != 2) return DISP_E_BADPARAMCOUNT;
      std::int64_t sector, surface;
      if (HRESULT hr = IntegerArg(call, 0, sector); FAILED(hr)) return hr;
      if (HRESULT hr = IntegerArg(call, 1, surface); FAILED(hr)) return hr;
      if (w.scenario.scribble) {
        WriteIntegerThrough(call.arg(0), 999);
        WriteIntegerThrough(call.arg(1), 999);
      }
      if (sector < 0 || sector >= level.SectorCount()) return Fail(call, "No such sector");
      if (surface < 0 || surface >= level.SurfaceCount(sector)) return Fail(call, "No such surface");
      AnswerObject(call, Object::Kind::Surface, sector, surface);
      return S_OK;
    }
    default: return E_UNEXPECTED;
  }
}

HRESULT InvokeSector(const Member& m, Call& call) {
  if (m.id != 21) return E_UNEXPECTED;
  Answer(call, call.self.world().scenario.level->NsurfacesAnswer(call.self.sector()));
  return S_OK;
}

HRESULT InvokeSurface(const Member& m, Call& call) {
  Level& level = *call.self.world().scenario.level;
  const std::int64_t s = call.self.sector();
  const std::int64_t i = call.self.surface();
  switch (m.id) {
    case 31:
    case 32:
    case 33: Answer(call, level.Normal(s, i, static_cast<int>(m.id - 31))); return S_OK;
    case 34:
      if (call.put) {
        Value flags;
        if (HRESULT hr = Store(call, flags); FAILED(hr)) return hr;
        level.SetFlags(s, i, flags);
        return S_OK;
      }
      Answer(call, level.Flags(s, i));
      return S_OK;
    default: return E_UNEXPECTED;
  }
}

}  // namespace

const Member* FindMember(Object::Kind kind, DISPID id) {
  const Table t = MembersOf(kind);
  for (const Member* m = t.begin; m != t.end; ++m) {
    if (m->id == id) return m;
  }
  return nullptr;
}

const Member* FindMember(Object::Kind kind, const OLECHAR* name) {
  const Table t = MembersOf(kind);
  for (const Member* m = t.begin; m != t.end; ++m) {
    if (EqualsIgnoreCase(name, m->name)) return m;
  }
  return nullptr;
}

HRESULT InvokeMember(const Member& m, Call& call) {
  // Shapes every member shares: what may be written, and how many arguments a member without
  // arguments takes.
  if (call.put && m.use != Use::Property) return DISP_E_MEMBERNOTFOUND;
  if (call.put && call.positional() != 0) return DISP_E_BADPARAMCOUNT;
  const bool takesArguments = m.id == 5 || m.id == 6 || m.id == 12 || m.id == 13;
  if (!takesArguments && !call.put && call.positional() != 0) return DISP_E_BADPARAMCOUNT;
  if (m.id == 7 || m.id == 22 || m.id == 35) {
    call.self.MarkReleased();
    return S_OK;
  }
  switch (call.self.kind()) {
    case Object::Kind::App: return InvokeApp(m, call);
    case Object::Kind::Level: return InvokeLevel(m, call);
    case Object::Kind::Sector: return InvokeSector(m, call);
    case Object::Kind::Surface: return InvokeSurface(m, call);
    case Object::Kind::Dummy: break;
  }
  return E_UNEXPECTED;
}

}  // namespace jedsim
