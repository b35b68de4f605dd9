// Variant: the automation value in which everything the editor returns arrives.
//
// It has exactly the layout of the platform's VARIANT, because the editor writes results
// straight into it and a Variant passed by value is handed to the editor unchanged. It owns its
// text and holds one counted reference on the object it refers to.
//
// Ownership:
// - Clear: a value held by reference, or a type code below VT_BSTR, is simply forgotten; any
//   other kind is released with VariantClear. Afterwards the Variant is empty.
// - Copy: onto itself does nothing. Otherwise the target is cleared first; type codes below
//   VT_BSTR are copied bit for bit, every other kind with VariantCopyInd (a text is duplicated,
//   an object gains a reference, a value held by reference is copied as the value it points at).
//   A copy that the platform refuses fails with "Invalid variant operation".
// - From integer and From real clear the target first.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace host {

class Variant {
 public:
  Variant() noexcept;
  ~Variant();
  Variant(const Variant& other);
  Variant& operator=(const Variant& other);
  // A move hands the value over as it is; the source is left empty.
  Variant(Variant&& other) noexcept;
  Variant& operator=(Variant&& other) noexcept;

  static Variant FromInteger(std::int32_t value);
  static Variant FromReal(double value);
  // Takes over what `raw` holds (its text, its reference); `raw` is left empty.
  static Variant Adopt(VARIANT& raw) noexcept;

  void Clear() noexcept {
    // A value held by reference, or a kind below text, owns nothing: it is simply forgotten.
    if ((raw_.vt & VT_BYREF) == 0 && raw_.vt >= VT_BSTR) Release();
    raw_ = VARIANT{};
  }
  void SetInteger(std::int32_t value);  // From integer into this Variant
  void SetReal(double value);           // From real into this Variant

  VARTYPE Type() const noexcept { return raw_.vt; }
  const VARIANT& Raw() const noexcept { return raw_; }
  // The VARIANT itself, for the editor to write a result into. The caller clears it first.
  VARIANT* RawForWrite() noexcept { return &raw_; }

 private:
  void Release() noexcept;  // VariantClear of a text, an object or another owning kind

  VARIANT raw_;
};

static_assert(sizeof(Variant) == sizeof(VARIANT), "a Variant is laid out as a VARIANT");
static_assert(sizeof(Variant) == 16, "a VARIANT is 16 bytes");

// Conversions. Failures raise VariantFailure.
std::int32_t ToInteger(const Variant& value);
double ToReal(const Variant& value);

// Arithmetic: a new Variant from a left and a right operand.
Variant Add(const Variant& left, const Variant& right);
Variant Subtract(const Variant& left, const Variant& right);
Variant Remainder(const Variant& left, const Variant& right);

enum class Ordering { Less, Equal, Greater };
Ordering Compare(const Variant& left, const Variant& right);

}  // namespace host
