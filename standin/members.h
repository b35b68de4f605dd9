// The members of the editor's objects: their names, fixed dispatch ids, and what each does when
// it is invoked.
#pragma once

#include "objects.h"

namespace jedsim {

struct Member {
  enum class Use { Get, Method, Property };  // Property: read and written
  const char* name;  // the spelling the log shows
  DISPID id;
  Use use;
};

const Member* FindMember(Object::Kind kind, DISPID id);
const Member* FindMember(Object::Kind kind, const OLECHAR* name);

// One Invoke of a member, after the checks that every member shares.
struct Call {
  Call(Object& self_, const DISPPARAMS& params_, bool put_, const VARIANT* putValue_,
       bool wantResult_)
      : self(self_), params(params_), put(put_), putValue(putValue_), wantResult(wantResult_) {}

  Object& self;
  const DISPPARAMS& params;
  bool put;                   // a property write; `putValue` is the value written
  const VARIANT* putValue;
  bool wantResult;
  // What the member answers.
  bool hasValue = false;
  Value value;                // a DISPATCH value: a new dummy is made for it
  Object* object = nullptr;   // an object handed out, with one reference
  OleString exception;        // with DISP_E_EXCEPTION
  UINT argError = 0;          // with DISP_E_TYPEMISMATCH: the index in rgvarg

  UINT positional() const { return params.cArgs - (put ? 1 : 0); }
  // The K-th argument in call order.
  const VARIANT& arg(UINT k) const { return params.rgvarg[params.cArgs - 1 - k]; }
  UINT argIndex(UINT k) const { return params.cArgs - 1 - k; }
};

HRESULT InvokeMember(const Member& member, Call& call);

}  // namespace jedsim
