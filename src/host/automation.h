// Late-bound calls on the editor's objects by member name, and creation of an object from its
// ProgID. This is the only road between the program's logic and the editor.
//
// Nothing is cached: every call looks the member's dispatch id up again. Failures raise
// host::AutomationFailure (see failure.h for the texts).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "host/variant.h"

namespace host {

// One argument of a late-bound call: a 32-bit integer by value, a 32-bit integer by reference
// (the caller's variable, which the editor may change during the call), or a Variant by value
// (handed over unchanged, with no reference added). An Arg only points at what it was made
// from; it lives for the length of the call expression.
class Arg {
 public:
  static Arg Int(std::int32_t value) noexcept;
  static Arg IntRef(std::int32_t& variable) noexcept;
  static Arg Value(const Variant& value) noexcept;

  // Fills one rgvarg slot of the DISPPARAMS.
  void Fill(VARIANTARG& slot) const noexcept;

 private:
  enum class Kind : std::uint8_t { Int, IntRef, Value };
  Kind kind_;
  std::int32_t int_;
  const void* ptr_;
};

// The interface of the editor's object that `target` holds, directly or by reference; null when
// it holds none.
IDispatch* ObjectOf(const Variant& target) noexcept;

// Calls `name` on the object that `target` holds. When `result` is given it receives the
// member's value; it is cleared after a successful lookup and before the editor is invoked.
// At most 64 arguments.
void CallMember(const Variant& target, std::string_view name, std::initializer_list<Arg> args,
                Variant* result);

// Writes property `name` of the object that `target` holds.
void PutMember(const Variant& target, std::string_view name, const Arg& value);

// Creates an object from an 8-bit ProgID (at most 127 characters) and gives it as a Variant
// holding its IDispatch reference.
Variant CreateAutomationObject(const char* progId);

}  // namespace host
