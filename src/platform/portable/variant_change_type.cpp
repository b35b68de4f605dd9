// VariantChangeTypeEx: converts a value to VT_I2, VT_I4, VT_UI1, VT_R4, VT_R8, VT_BOOL or
// VT_BSTR; a value already of the wanted kind is copied.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/portable/number_text.h"
#include "platform/portable/ole.h"
#include "platform/portable/variant_types.h"

namespace {

// An object whose value is an object again is followed this many times at most.
constexpr int kMaxValueDepth = 8;

// A value reduced to what a conversion needs.
struct Number {
  enum Kind { Empty, Integer, Real, Currency, Text } kind = Empty;
  LONGLONG integer = 0;  // Integer: the value; Currency: ten-thousandths
  double real = 0;
  bool single = false;  // a VT_R4, written with fewer digits
  bool date = false;    // a VT_DATE, written as a date
  bool boolean = false;
  const OLECHAR* text = nullptr;
  UINT length = 0;
};

// The value that a by-reference `src` points at, as a VARIANT that owns nothing.
HRESULT Dereference(const VARIANT& src, VARIANT& value) {
  if ((src.vt & VT_BYREF) == 0) {
    value = src;
    return S_OK;
  }
  if (src.byref == nullptr) return E_INVALIDARG;
  const auto base = static_cast<VARTYPE>(src.vt & VT_TYPEMASK);
  VariantInit(&value);
  value.vt = base;
  switch (base) {
    case VT_VARIANT:
      if (src.pvarVal->vt == (VT_VARIANT | VT_BYREF)) return E_INVALIDARG;
      return Dereference(*src.pvarVal, value);
    case VT_I1: case VT_UI1: value.bVal = *src.pbVal; break;
    case VT_I2: case VT_UI2: case VT_BOOL: value.iVal = *src.piVal; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: value.lVal = *src.plVal; break;
    case VT_R4: value.fltVal = *src.pfltVal; break;
    case VT_I8: case VT_UI8: case VT_CY: value.llVal = *src.pllVal; break;
    case VT_R8: case VT_DATE: value.dblVal = *src.pdblVal; break;
    case VT_BSTR: value.bstrVal = *src.pbstrVal; break;
    case VT_DISPATCH: case VT_UNKNOWN: value.punkVal = *src.ppunkVal; break;
    default: return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

HRESULT ToNumber(const VARIANT& v, Number& n) {
  switch (v.vt) {
    case VT_EMPTY: n.kind = Number::Empty; return S_OK;
    case VT_I1: n.kind = Number::Integer, n.integer = static_cast<std::int8_t>(v.bVal); return S_OK;
    case VT_UI1: n.kind = Number::Integer, n.integer = v.bVal; return S_OK;
    case VT_I2: n.kind = Number::Integer, n.integer = v.iVal; return S_OK;
    case VT_UI2: n.kind = Number::Integer, n.integer = static_cast<USHORT>(v.iVal); return S_OK;
    case VT_I4: case VT_INT: n.kind = Number::Integer, n.integer = v.lVal; return S_OK;
    case VT_UI4: case VT_UINT:
      n.kind = Number::Integer, n.integer = static_cast<ULONG>(v.lVal);
      return S_OK;
    case VT_I8: n.kind = Number::Integer, n.integer = v.llVal; return S_OK;
    case VT_UI8:
      if (v.llVal >= 0) {
        n.kind = Number::Integer, n.integer = v.llVal;
      } else {  // beyond the signed range: only its size matters to the conversions
        n.kind = Number::Real, n.real = static_cast<double>(static_cast<ULONGLONG>(v.llVal));
      }
      return S_OK;
    case VT_BOOL:
      n.kind = Number::Integer, n.integer = v.boolVal != 0 ? -1 : 0, n.boolean = true;
      return S_OK;
    case VT_R4: n.kind = Number::Real, n.real = v.fltVal, n.single = true; return S_OK;
    case VT_R8: n.kind = Number::Real, n.real = v.dblVal; return S_OK;
    case VT_DATE: n.kind = Number::Real, n.real = v.date, n.date = true; return S_OK;
    case VT_CY: n.kind = Number::Currency, n.integer = v.cyVal.int64; return S_OK;
    case VT_BSTR:
      n.kind = Number::Text, n.text = v.bstrVal, n.length = SysStringLen(v.bstrVal);
      return S_OK;
    default:  // null, error, interfaces
      return DISP_E_TYPEMISMATCH;
  }
}

// Reads a text as a real number; other kinds pass unchanged.
HRESULT ReadText(Number& n) {
  if (n.kind != Number::Text) return S_OK;
  double value = 0;
  const HRESULT hr = portable::ParseNumber(n.text, n.length, portable::DecimalSymbol(), value);
  if (FAILED(hr)) return hr;
  n = Number{};
  n.kind = Number::Real;
  n.real = value;
  return S_OK;
}

// Rounds to the nearest integer, a half to the even neighbour.
double RoundHalfEven(double x) {
  const double down = std::floor(x);
  const double rest = x - down;
  if (rest > 0.5) return down + 1;
  if (rest < 0.5) return down;
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

HRESULT ToInteger(Number n, LONGLONG low, LONGLONG high, LONGLONG& out) {
  if (const HRESULT hr = ReadText(n); FAILED(hr)) return hr;
  switch (n.kind) {
    case Number::Empty: out = 0; return S_OK;
    case Number::Integer: out = n.integer; break;
    case Number::Real: {
      if (std::isnan(n.real)) return DISP_E_OVERFLOW;
      const double rounded = RoundHalfEven(n.real);
      if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high)) {
        return DISP_E_OVERFLOW;
      }
      out = static_cast<LONGLONG>(rounded);
      return S_OK;
    }
    case Number::Currency: {
      LONGLONG whole = n.integer / 10000;
      const LONGLONG rest = n.integer % 10000;  // carries the sign of the amount
      const LONGLONG step = n.integer < 0 ? -1 : 1;
      const LONGLONG half = rest * step;
      if (half > 5000 || (half == 5000 && whole % 2 != 0)) whole += step;
      out = whole;
      break;
    }
    case Number::Text: return DISP_E_TYPEMISMATCH;
  }
  if (out < low || out > high) return DISP_E_OVERFLOW;
  return S_OK;
}

HRESULT ToReal(Number n, double& out) {
  if (const HRESULT hr = ReadText(n); FAILED(hr)) return hr;
  switch (n.kind) {
    case Number::Empty: out = 0; return S_OK;
    case Number::Integer: out = static_cast<double>(n.integer); return S_OK;
    case Number::Real: out = n.real; return S_OK;
    case Number::Currency: out = static_cast<double>(n.integer) / 10000.0; return S_OK;
    case Number::Text: break;
  }
  return DISP_E_TYPEMISMATCH;
}

HRESULT ToText(const Number& n, BSTR& out) {
  std::u16string text;
  switch (n.kind) {
    case Number::Empty: break;
    case Number::Integer:
      for (char c : std::to_string(n.integer)) text.push_back(static_cast<OLECHAR>(c));
      break;
    case Number::Real:
      if (n.date) {
        if (const HRESULT hr = portable::FormatDate(n.real, text); FAILED(hr)) return hr;
      } else {
        text = portable::FormatReal(n.real, n.single ? 7 : 15, portable::DecimalSymbol());
      }
      break;
    case Number::Currency: text = portable::FormatCurrency(n.integer, portable::DecimalSymbol()); break;
    case Number::Text: text.assign(n.text, n.length); break;
  }
  out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT Convert(VARIANT& out, const VARIANT& value, VARTYPE vt) {
  Number n;
  if (const HRESULT hr = ToNumber(value, n); FAILED(hr)) return hr;
  out.vt = vt;
  switch (vt) {
    case VT_I2: case VT_I4: case VT_UI1: {
      const LONGLONG low = vt == VT_I2 ? INT16_MIN : vt == VT_I4 ? INT32_MIN : 0;
      const LONGLONG high = vt == VT_I2 ? INT16_MAX : vt == VT_I4 ? INT32_MAX : UINT8_MAX;
      LONGLONG result = 0;
      if (const HRESULT hr = ToInteger(n, low, high, result); FAILED(hr)) return hr;
      if (vt == VT_I2) out.iVal = static_cast<SHORT>(result);
      if (vt == VT_I4) out.lVal = static_cast<LONG>(result);
      if (vt == VT_UI1) out.bVal = static_cast<BYTE>(result);
      return S_OK;
    }
    case VT_R8:
      return ToReal(n, out.dblVal);
    case VT_R4: {
      double result = 0;
      if (const HRESULT hr = ToReal(n, result); FAILED(hr)) return hr;
      // From this size on a double rounds to infinity as a float.
      if (std::isfinite(result) && std::fabs(result) >= 0x1.ffffffp+127) return DISP_E_OVERFLOW;
      out.fltVal = static_cast<float>(result);
      return S_OK;
    }
    case VT_BOOL: {
      if (const HRESULT hr = ReadText(n); FAILED(hr)) return hr;
      const bool set = n.kind == Number::Real ? n.real != 0 : n.integer != 0;
      out.boolVal = set ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    case VT_BSTR:
      return ToText(n, out.bstrVal);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

HRESULT ChangeType(VARIANT& out, const VARIANT& src, LCID lcid, VARTYPE vt, int depth) {
  VARIANT value;
  if (const HRESULT hr = Dereference(src, value); FAILED(hr)) return hr;
  if (value.vt == vt) return VariantCopy(&out, &value);
  if (value.vt == VT_DISPATCH) {
    // An object converts as its value: the property get of DISPID_VALUE.
    if (value.pdispVal == nullptr || depth >= kMaxValueDepth) return DISP_E_TYPEMISMATCH;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = value.pdispVal->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_PROPERTYGET, &none,
                                        &result, nullptr, nullptr);
    if (SUCCEEDED(hr)) hr = ChangeType(out, result, lcid, vt, depth + 1);
    VariantClear(&result);
    return hr;
  }
  return Convert(out, value, vt);
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid,
                            USHORT /*wFlags*/, VARTYPE vt) {
  if (pvargDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
  if (!portable::IsValidVariantType(pvarSrc->vt)) return DISP_E_BADVARTYPE;
  if ((vt & VT_BYREF) != 0 || !portable::IsValueType(vt)) return DISP_E_BADVARTYPE;
  // The result is made aside, so that the source may be the destination and a failed
  // conversion leaves the destination as it was.
  VARIANT result;
  VariantInit(&result);
  const HRESULT hr = ChangeType(result, *pvarSrc, lcid, vt, 0);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  if (const HRESULT cleared = VariantClear(pvargDest); FAILED(cleared)) {
    VariantClear(&result);
    return cleared;
  }
  *pvargDest = result;
  return S_OK;
}
