// VariantChangeTypeEx: converts a value to VT_I4 or VT_R8, the two kinds the program asks for;
// a value already of the wanted kind is copied. Texts are read in the conventions of the locale
// id given.
#include <cmath>
#include <cstdint>

#include "platform/by_reference.h"
#include "platform/rounding.h"
#include "platform/portable/locale.h"
#include "platform/portable/number_parse.h"
#include "platform/portable/ole.h"
#include "platform/portable/variant_types.h"

namespace {

using portable::ParsedNumber;

// An object whose value is an object again is followed this many times at most.
constexpr int kMaxValueDepth = 8;

// A value reduced to what a conversion needs; a text and a DECIMAL are read as a number.
struct Number {
  enum Kind { Empty, Integer, Real, Currency, Parsed } kind = Empty;
  LONGLONG integer = 0;  // Integer: the value; Currency: ten-thousandths
  int width = 0;         // Integer: the bits of its kind
  double real = 0;
  ParsedNumber parsed;
};

void SetInteger(Number& n, LONGLONG value, int width) {
  n.kind = Number::Integer;
  n.integer = value;
  n.width = width;
}

HRESULT ReadText(BSTR text, LCID lcid, Number& n) {
  portable::NumberFormat format;
  portable::LocaleNumbers(lcid, format);  // en-US's where the user's cannot be read
  n.kind = Number::Parsed;
  return portable::ParseNumberText(text, SysStringLen(text), format, n.parsed);
}

HRESULT ToNumber(const VARIANT& v, LCID lcid, Number& n) {
  switch (v.vt) {
    case VT_EMPTY: n.kind = Number::Empty; return S_OK;
    case VT_I1: SetInteger(n, static_cast<std::int8_t>(v.bVal), 8); return S_OK;
    case VT_UI1: SetInteger(n, v.bVal, 8); return S_OK;
    case VT_I2: case VT_BOOL: SetInteger(n, v.iVal, 16); return S_OK;
    case VT_UI2: SetInteger(n, static_cast<USHORT>(v.iVal), 16); return S_OK;
    case VT_I4: case VT_INT: SetInteger(n, v.lVal, 32); return S_OK;
    case VT_UI4: case VT_UINT: SetInteger(n, static_cast<ULONG>(v.lVal), 32); return S_OK;
    case VT_I8: SetInteger(n, v.llVal, 64); return S_OK;
    case VT_UI8:
      if (v.llVal >= 0) {
        SetInteger(n, v.llVal, 64);
      } else {  // beyond the signed range: only its size matters to the conversions
        n.kind = Number::Real, n.real = static_cast<double>(static_cast<ULONGLONG>(v.llVal));
      }
      return S_OK;
    case VT_R4: n.kind = Number::Real, n.real = v.fltVal; return S_OK;
    case VT_R8: n.kind = Number::Real, n.real = v.dblVal; return S_OK;
    case VT_DATE: n.kind = Number::Real, n.real = v.date; return S_OK;
    case VT_CY: n.kind = Number::Currency, n.integer = v.cyVal.int64; return S_OK;
    case VT_BSTR: return ReadText(v.bstrVal, lcid, n);
    case VT_DECIMAL: n.kind = Number::Parsed; return portable::ParseDecimal(v.decVal, n.parsed);
    default:  // null, error, interfaces
      return DISP_E_TYPEMISMATCH;
  }
}

// The 32-bit integer that a number gives. An integer of a kind just as wide (a VT_UI4) gives its
// bits unchanged.
HRESULT ToInteger(const Number& n, LONG& out) {
  constexpr LONGLONG kLow = -2147483648LL;
  constexpr LONGLONG kHigh = 2147483647LL;
  LONGLONG value = 0;
  switch (n.kind) {
    case Number::Empty: break;
    case Number::Integer:
      if (n.width == 32) {
        out = static_cast<LONG>(static_cast<ULONG>(n.integer));
        return S_OK;
      }
      value = n.integer;
      break;
    case Number::Real: {
      if (std::isnan(n.real)) return DISP_E_OVERFLOW;
      const auto rounded = static_cast<double>(platform::RoundHalfEven(n.real));
      if (rounded < static_cast<double>(kLow) || rounded > static_cast<double>(kHigh)) {
        return DISP_E_OVERFLOW;
      }
      value = static_cast<LONGLONG>(rounded);
      break;
    }
    case Number::Currency: value = platform::RoundCurrency(n.integer); break;
    case Number::Parsed: return portable::NumberToInteger(n.parsed, out);
  }
  if (value < kLow || value > kHigh) return DISP_E_OVERFLOW;
  out = static_cast<LONG>(value);
  return S_OK;
}

HRESULT ToReal(const Number& n, double& out) {
  switch (n.kind) {
    case Number::Empty: out = 0; break;
    case Number::Integer: out = static_cast<double>(n.integer); break;
    case Number::Real: out = n.real; break;
    case Number::Currency: out = static_cast<double>(n.integer) / 10000.0; break;
    case Number::Parsed: return portable::NumberToReal(n.parsed, out);
  }
  return S_OK;
}

HRESULT Convert(VARIANT& out, const VARIANT& value, LCID lcid, VARTYPE vt) {
  Number n;
  if (const HRESULT hr = ToNumber(value, lcid, n); FAILED(hr)) return hr;
  out.vt = vt;
  return vt == VT_I4 ? ToInteger(n, out.lVal) : ToReal(n, out.dblVal);
}

HRESULT ChangeType(VARIANT& out, const VARIANT& src, LCID lcid, VARTYPE vt, int depth) {
  VARIANT value;
  if (const HRESULT hr = platform::FollowReference(src, value); FAILED(hr)) return hr;
  if (value.vt == vt) return VariantCopy(&out, &value);
  if (value.vt == VT_DISPATCH) {
    // An object converts as its value, the property get of DISPID_VALUE; an object without one
    // converts to nothing. A null object is no value at all.
    if (value.pdispVal == nullptr) return DISP_E_BADVARTYPE;
    if (depth >= kMaxValueDepth) return DISP_E_TYPEMISMATCH;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = value.pdispVal->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_PROPERTYGET, &none,
                                        &result, nullptr, nullptr);
    hr = SUCCEEDED(hr) ? ChangeType(out, result, lcid, vt, depth + 1) : DISP_E_TYPEMISMATCH;
    VariantClear(&result);
    return hr;
  }
  return Convert(out, value, lcid, vt);
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid,
                            USHORT /*wFlags*/, VARTYPE vt) {
  if (pvargDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
  if (!portable::IsValidVariantType(pvarSrc->vt)) return DISP_E_BADVARTYPE;
  if (vt != VT_I4 && vt != VT_R8) return E_NOTIMPL;  // no other kind is asked for
  // The result, a number that holds nothing to let go, is made aside, so that the source may be
  // the destination and a failed conversion leaves the destination as it was.
  VARIANT result;
  VariantInit(&result);
  if (const HRESULT hr = ChangeType(result, *pvarSrc, lcid, vt, 0); FAILED(hr)) return hr;
  if (const HRESULT cleared = VariantClear(pvargDest); FAILED(cleared)) return cleared;
  *pvargDest = result;
  return S_OK;
}
