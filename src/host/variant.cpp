// Variant: ownership, conversions, arithmetic and comparison.
#include "host/variant.h"

#include <cmath>
#include <cstring>

#include "host/failure.h"
#include "platform/by_reference.h"
#include "platform/rounding.h"

namespace host {
namespace {

constexpr const char kDivisionByZero[] = "Division by zero";
constexpr const char kOverflow[] = "Floating point overflow";

[[noreturn]] void Fail(const char* text, HRESULT status) { throw VariantFailure(text, status); }

// All zero bytes make a VT_EMPTY value, which owns nothing.
void SetEmpty(VARIANT& raw) noexcept { std::memset(&raw, 0, sizeof raw); }

VARIANT ViewOf(const Variant& value, const char* failure) {
  VARIANT view;
  const HRESULT hr = platform::FollowReference(value.Raw(), view);
  if (FAILED(hr)) Fail(failure, hr);
  return view;
}

// The classes that decide how two operands are combined. A boolean is an integer (-1 or 0).
enum class Class { Integer, Real, Currency, Text, Date, Null, Invalid };

Class ClassOf(VARTYPE vt) noexcept {
  switch (vt) {
    case VT_I2: case VT_I4: case VT_UI1: case VT_BOOL: return Class::Integer;
    case VT_R4: case VT_R8: return Class::Real;
    case VT_CY: return Class::Currency;
    case VT_BSTR: return Class::Text;
    case VT_DATE: return Class::Date;
    case VT_NULL: return Class::Null;
    default: return Class::Invalid;  // empty, objects, errors and kinds the program never sees
  }
}

std::int32_t RealToInteger(long double x) {
  if (!(x >= -2147483648.5L && x <= 2147483647.5L)) Fail(kInvalidFloatingPoint, DISP_E_OVERFLOW);
  const long double rounded = platform::RoundHalfEven(x);
  if (rounded > 2147483647.0L) Fail(kInvalidFloatingPoint, DISP_E_OVERFLOW);
  return static_cast<std::int32_t>(rounded);
}

std::int32_t CurrencyToInteger(LONGLONG amount) {
  const LONGLONG whole = platform::RoundCurrency(amount);
  if (whole < -2147483648LL || whole > 2147483647LL) Fail(kInvalidFloatingPoint, DISP_E_OVERFLOW);
  return static_cast<std::int32_t>(whole);
}

// The platform's conversion of `view` to `type`; a refusal is a refused conversion, with the
// platform's status.
Variant ChangeType(const VARIANT& view, VARTYPE type) {
  Variant converted;
  const HRESULT hr = VariantChangeTypeEx(converted.RawForWrite(), const_cast<VARIANT*>(&view),
                                         LOCALE_USER_DEFAULT, 0, type);
  if (FAILED(hr)) Fail(kInvalidConversion, hr);
  return converted;  // of `type`, as a conversion that succeeds always is
}

std::int32_t IntegerOf(const VARIANT& view) {
  switch (view.vt) {
    case VT_I4: return view.lVal;
    case VT_I2: return view.iVal;
    case VT_UI1: return view.bVal;
    case VT_R4: return RealToInteger(view.fltVal);
    case VT_R8: return RealToInteger(view.dblVal);
    case VT_CY: return CurrencyToInteger(view.cyVal.int64);
    // Booleans, texts and dates take this path; a true boolean is stored as -1 and so counts as
    // -1, not 1.
    default: return ChangeType(view, VT_I4).Raw().lVal;
  }
}

double RealOf(const VARIANT& view) {
  switch (view.vt) {
    case VT_R8: return view.dblVal;
    case VT_DATE: return view.date;
    case VT_R4: return view.fltVal;
    case VT_I4: return view.lVal;
    case VT_I2: return view.iVal;
    case VT_CY:
      // Currency is held in ten-thousandths: 12345 becomes 1.2345.
      return static_cast<double>(static_cast<long double>(view.cyVal.int64) / 10000.0L);
    default: return ChangeType(view, VT_R8).Raw().dblVal;
  }
}

LONGLONG RealToCurrency(long double x) {
  constexpr long double kLimit = 9223372036854775808.0L;  // 2^63
  const long double rounded = platform::RoundHalfEven(x * 10000.0L);
  if (!(rounded >= -kLimit && rounded < kLimit)) Fail(kInvalidFloatingPoint, DISP_E_OVERFLOW);
  return static_cast<LONGLONG>(rounded);
}

// Ten-thousandths of an operand of a valid class other than null: a currency's own, any other
// through its real (exact for an integer).
LONGLONG CurrencyOf(const VARIANT& view, Class c) {
  if (c == Class::Currency) return view.cyVal.int64;
  return RealToCurrency(RealOf(view));
}

Variant Null() {
  VARIANT raw;
  SetEmpty(raw);
  raw.vt = VT_NULL;
  return Variant::Adopt(raw);
}

Variant Scalar(VARTYPE type, double real) {
  VARIANT raw;
  SetEmpty(raw);
  raw.vt = type;
  // Serves VT_DATE as well as VT_R8, since a date is also a double in the same place of the union.
  raw.dblVal = real;
  return Variant::Adopt(raw);
}

Variant Currency(LONGLONG amount) {
  VARIANT raw;
  SetEmpty(raw);
  raw.vt = VT_CY;
  raw.cyVal.int64 = amount;
  return Variant::Adopt(raw);
}

// A real result stored as a 64-bit real: an invalid operation (infinity minus infinity) or an
// overflow of finite operands is a fault, a NaN operand passes through.
double StoreReal(long double result, long double x, long double y) {
  const auto stored = static_cast<double>(result);
  if (std::isnan(stored) && !std::isnan(x) && !std::isnan(y)) Fail(kInvalidFloatingPoint, 0);
  if (std::isinf(stored) && std::isfinite(x) && std::isfinite(y)) Fail(kOverflow, DISP_E_OVERFLOW);
  return stored;
}

struct Operands {
  VARIANT left;
  VARIANT right;
  Class leftClass;
  Class rightClass;
  bool null;  // one side is null and neither is invalid
};

Operands Classify(const Variant& left, const Variant& right) {
  Operands ops;
  ops.left = ViewOf(left, kInvalidOperation);
  ops.right = ViewOf(right, kInvalidOperation);
  ops.leftClass = ClassOf(ops.left.vt);
  ops.rightClass = ClassOf(ops.right.vt);
  if (ops.leftClass == Class::Invalid || ops.rightClass == Class::Invalid) {
    Fail(kInvalidOperation, DISP_E_TYPEMISMATCH);
  }
  ops.null = ops.leftClass == Class::Null || ops.rightClass == Class::Null;
  return ops;
}

bool Either(const Operands& ops, Class c) noexcept {
  return ops.leftClass == c || ops.rightClass == c;
}

bool BothIntegers(const Operands& ops) noexcept {
  return ops.leftClass == Class::Integer && ops.rightClass == Class::Integer;
}

// 32-bit integer arithmetic; leaving the 32-bit range, the same sum in real arithmetic, which
// is exact (it needs 33 bits).
Variant IntegerSum(LONGLONG x, LONGLONG y, bool subtract) {
  // The operands arrive as 64-bit values, so the sum itself cannot overflow: 2147483647 + 1 is
  // 2147483648 here and leaves as a VT_R8.
  const LONGLONG exact = subtract ? x - y : x + y;
  if (exact < -2147483648LL || exact > 2147483647LL) return Scalar(VT_R8, static_cast<double>(exact));
  return Variant::FromInteger(static_cast<std::int32_t>(exact));
}

// Add and Subtract. The stronger class of the two decides: date, then currency, then real or
// text, then integer.
Variant Combine(const Variant& left, const Variant& right, bool subtract) {
  const Operands ops = Classify(left, right);
  if (ops.null) return Null();
  const bool date = Either(ops, Class::Date);
  const bool currency = !date && Either(ops, Class::Currency);
  const bool integer = !date && !currency && BothIntegers(ops);
  if (!currency && !integer) {
    const long double x = RealOf(ops.left);
    const long double y = RealOf(ops.right);
    const double stored = StoreReal(subtract ? x - y : x + y, x, y);
    return Scalar(date ? VT_DATE : VT_R8, stored);
  }
  if (currency) {
    const LONGLONG x = CurrencyOf(ops.left, ops.leftClass);
    const LONGLONG y = CurrencyOf(ops.right, ops.rightClass);
    LONGLONG amount;
    if (subtract ? __builtin_sub_overflow(x, y, &amount) : __builtin_add_overflow(x, y, &amount)) {
      Fail(kInvalidFloatingPoint, DISP_E_OVERFLOW);
    }
    return Currency(amount);
  }
  return IntegerSum(IntegerOf(ops.left), IntegerOf(ops.right), subtract);
}

template <class T>
Ordering Order(T x, T y) noexcept {
  // A NaN would come out as Equal, since neither test holds for it; Compare therefore refuses NaN
  // before calling this.
  return x < y ? Ordering::Less : (y < x ? Ordering::Greater : Ordering::Equal);
}


}  // namespace

Variant::Variant() noexcept { SetEmpty(raw_); }

Variant::~Variant() { Clear(); }

Variant::Variant(const Variant& other) {
  // The assignment clears its target first, so raw_ must already be a valid empty value; otherwise
  // Clear would read an unset type code and might release garbage.
  SetEmpty(raw_);
  *this = other;
}

Variant& Variant::operator=(const Variant& other) {
  if (this == &other) return *this;
  Clear();
  if (other.raw_.vt < VT_BSTR) {
    raw_ = other.raw_;
  } else if (const HRESULT hr = VariantCopyInd(&raw_, const_cast<VARIANT*>(&other.raw_));
             FAILED(hr)) {
    SetEmpty(raw_);
    Fail(kInvalidOperation, hr);
  }
  return *this;
}

// The source is emptied because both would otherwise release the same text or object.
Variant::Variant(Variant&& other) noexcept : raw_(other.raw_) { SetEmpty(other.raw_); }

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    Clear();
    raw_ = other.raw_;
    SetEmpty(other.raw_);
  }
  return *this;
}

Variant Variant::FromInteger(std::int32_t value) {
  Variant v;
  v.SetInteger(value);
  return v;
}

Variant Variant::FromReal(double value) {
  Variant v;
  v.SetReal(value);
  return v;
}

Variant Variant::Adopt(VARIANT& raw) noexcept {
  Variant v;
  // A bitwise takeover that adds no reference; emptying `raw` leaves the new Variant as the single
  // owner.
  v.raw_ = raw;
  SetEmpty(raw);
  return v;
}

void Variant::Release() noexcept { VariantClear(&raw_); }

void Variant::SetInteger(std::int32_t value) {
  // Overwriting without clearing would leak a text or an object reference held until now.
  Clear();
  raw_.vt = VT_I4;
  raw_.lVal = value;
}

void Variant::SetReal(double value) {
  Clear();
  raw_.vt = VT_R8;
  raw_.dblVal = value;
}

std::int32_t ToInteger(const Variant& value) {
  // Classify is not used here, so kinds that arithmetic refuses, such as empty, are left to the
  // platform's conversion to accept or refuse.
  return IntegerOf(ViewOf(value, kInvalidConversion));
}

double ToReal(const Variant& value) { return RealOf(ViewOf(value, kInvalidConversion)); }

Variant Add(const Variant& left, const Variant& right) { return Combine(left, right, false); }

Variant Subtract(const Variant& left, const Variant& right) { return Combine(left, right, true); }

Variant Remainder(const Variant& left, const Variant& right) {
  const Operands ops = Classify(left, right);
  if (ops.null) return Null();
  const std::int32_t x = IntegerOf(ops.left);
  const std::int32_t y = IntegerOf(ops.right);
  if (y == 0) Fail(kDivisionByZero, DISP_E_DIVBYZERO);
  return Variant::FromInteger(y == -1 ? 0 : x % y);  // INT32_MIN % -1 would trap
}

// Both to the stronger class: currency, then real (real, text, date), then integer. Null equals
// null and is less than any other valid value.
Ordering Compare(const Variant& left, const Variant& right) {
  const Operands ops = Classify(left, right);
  if (ops.null) {
    if (ops.leftClass == ops.rightClass) return Ordering::Equal;
    return ops.leftClass == Class::Null ? Ordering::Less : Ordering::Greater;
  }
  if (Either(ops, Class::Currency)) {
    return Order(CurrencyOf(ops.left, ops.leftClass), CurrencyOf(ops.right, ops.rightClass));
  }
  if (BothIntegers(ops)) {
    return Order(IntegerOf(ops.left), IntegerOf(ops.right));
  }
  const double x = RealOf(ops.left);
  const double y = RealOf(ops.right);
  if (std::isnan(x) || std::isnan(y)) Fail(kInvalidFloatingPoint, 0);  // no status says it
  return Order(x, y);
}

}  // namespace host
