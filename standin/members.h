// The members of the editor's objects, one row each in one table (members.cpp): the object it
// belongs to, its name, how it is used, the arguments it takes and the handler that answers it.
// A new member is a row and its handler; its dispatch id follows from its place in the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "com_ptr.h"
#include "objects.h"

namespace jedsim {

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
  Object::Kind object;
  const char* name;  // the spelling the log shows
  Use use;
  Args args;
  HRESULT (*answer)(Call& call);  // null for Use::Release
};

// Every member, in the table's order: the list that `jedsim-members` prints.
std::span<const Member> Members();

// Names match without regard to ASCII letter case.
const Member* FindMember(Object::Kind kind, const OLECHAR* name);
const Member* FindMember(Object::Kind kind, DISPID id);
DISPID DispatchIdOf(const Member& member);

// One Invoke of a member, after the checks that every member shares.
struct Call {
  Call(Object& self, const DISPPARAMS& params, bool put, const VARIANT* putValue,
       bool wantResult)
      : self(self), params(params), put(put), putValue(putValue), wantResult(wantResult) {}

  Object& self;
  const DISPPARAMS& params;
  bool put;                   // a property write; `putValue` is the value written
  const VARIANT* putValue;
  bool wantResult;
  std::int64_t integer[Args::kMost] = {};  // the Args::Kind::Integer arguments, in call order
  // What the member answers.
  bool hasValue = false;
  Value value;                // a DISPATCH value: a new dummy is made for it
  ComPtr<Object> object;      // an object handed out
  OleString exception;        // with DISP_E_EXCEPTION
  UINT argError = 0;          // with DISP_E_TYPEMISMATCH: the index in rgvarg

  UINT Positional() const { return params.cArgs - (put ? 1 : 0); }
  // The K-th argument in call order: the last element of rgvarg is the first.
  const VARIANT& Arg(UINT k) const { return params.rgvarg[ArgIndex(k)]; }
  UINT ArgIndex(UINT k) const { return params.cArgs - 1 - k; }
};

HRESULT InvokeMember(const Member& member, Call& call);

}  // namespace jedsim
