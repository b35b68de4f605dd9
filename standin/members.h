// The members of the editor's objects, one row each in one table (members.cpp): the object it
// belongs to, its name, how it is used, the arguments it takes and the handler that answers it.
// A new member is a row and its handler; its dispatch id follows from its place in the table.
// A member answers from what its call brings (the scenario, the map mode, the indices of the
// object called); the COM objects themselves, which make the calls, stand above (objects.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <optional>

#include "scenario.h"

namespace jedsim {

// The kinds of the editor's objects. The members belong to the first four; a dummy, the object
// that a DISPATCH value hands out, has none.
enum class ObjectKind { App, Level, Sector, Surface, Dummy };

// One of the editor's objects by its kind and indices (a sector's index; a surface's sector and
// index), as the world keeps it.
struct ObjectKey {
  ObjectKind kind;
  std::int64_t sector;
  std::int64_t surface;
};

struct Call;

// What a member takes: `required` arguments, then up to `optional` more, each of the kind in
// `kinds` at its place.
struct Args {
  enum class Kind : std::uint8_t {
    Integer,     // any integer form, by value or by reference
    IntegerOut,  // an integer passed by reference, which the member writes into
  };
  static constexpr std::size_t kMost = 3;
  std::uint8_t required = 0;
  std::uint8_t optional = 0;
  Kind kinds[kMost] = {};
};

struct Member {
  enum class Use {
    Get,       // read
    Method,    // called
    Property,  // read and written
    Release,   // called; afterwards the object refuses every further call
  };
  ObjectKind object;
  const char* name;  // the spelling the log shows
  Use use;
  Args args;
  HRESULT (*answer)(Call& call);  // null for Use::Release
};

// Every member, in the table's order: the list that `jedsim-members` prints.
std::span<const Member> Members();

// Names match without regard to ASCII letter case.
const Member* FindMember(ObjectKind kind, const OLECHAR* name);
const Member* FindMember(ObjectKind kind, DISPID id);
DISPID DispatchIdOf(const Member& member);

// One Invoke of a member, after the checks that every member shares.
struct Call {
  Call(Scenario& scenario, Value& mapMode, const ObjectKey& self, const DISPPARAMS& params,
       bool put, const VARIANT* putValue)
      : scenario(scenario), mapMode(mapMode), self(self), params(params), put(put),
        putValue(putValue) {}

  // The world the call arrived in: its scenario and the map mode it holds now.
  Scenario& scenario;
  Value& mapMode;
  const ObjectKey self;       // the object called
  const DISPPARAMS& params;
  bool put;                   // a property write; `putValue` is the value written
  const VARIANT* putValue;
  std::int64_t integer[Args::kMost] = {};  // the Args::Kind::Integer arguments, in call order
  // What the member answers.
  bool hasValue = false;
  Value value;                // a DISPATCH value: a new dummy is made for it
  // An object handed out. The caller makes it, and only for a caller that wants a result: one
  // that wants none takes no reference, so none is made for it.
  std::optional<ObjectKey> object;
  OleString exception;        // with DISP_E_EXCEPTION
  UINT argError = 0;          // with DISP_E_TYPEMISMATCH: the index in rgvarg

  UINT Positional() const { return params.cArgs - (put ? 1 : 0); }
  // The K-th argument in call order: the last element of rgvarg is the first.
  const VARIANT& Arg(UINT k) const { return params.rgvarg[ArgIndex(k)]; }
  UINT ArgIndex(UINT k) const { return params.cArgs - 1 - k; }
};

// Checks the call's arguments against the member's and answers it. A release answers S_OK and
// nothing else: the object called refuses every later call (objects.cpp).
HRESULT InvokeMember(const Member& member, Call& call);

}  // namespace jedsim
