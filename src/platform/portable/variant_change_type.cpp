// VariantChangeTypeEx: converts a value to VT_I2, VT_I4, VT_UI1, VT_R4, VT_R8, VT_BOOL or
// VT_BSTR; a value already of the wanted kind is copied. Texts are read in the conventions of
// the locale id given.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/by_reference.h"
#include "platform/rounding.h"
#include "platform/portable/locale.h"
#include "platform/portable/number_parse.h"
#include "platform/portable/number_text.h"
#include "platform/portable/ole.h"
#include "platform/portable/variant_types.h"

namespace {

using portable::ParsedNumber;

// An object whose value is an object again is followed this many times at most.
constexpr int kMaxValueDepth = 8;

// A value reduced to what a conversion needs.
struct Number {
  enum Kind { Empty, Integer, Real, Currency, Text, Decimal, Parsed } kind = Empty;
  LONGLONG integer = 0;  // Integer: the value; Currency: ten-thousandths
  int width = 0;         // Integer: the bits of its kind
  bool boolean = false;  // a VT_BOOL, whose bits go over whole into a smaller integer
  double real = 0;
  bool single = false;  // a VT_R4, written with fewer digits
  bool date = false;    // a VT_DATE, written as a date
  const OLECHAR* text = nullptr;
  UINT length = 0;
  DECIMAL decimal{};
  ParsedNumber parsed;  // Parsed: a text or a DECIMAL read as a number
};

void SetInteger(Number& n, LONGLONG value, int width) {
  n.kind = Number::Integer;
  n.integer = value;
  n.width = width;
}

HRESULT ToNumber(const VARIANT& v, Number& n) {
  switch (v.vt) {
    case VT_EMPTY: n.kind = Number::Empty; return S_OK;
    case VT_I1: SetInteger(n, static_cast<std::int8_t>(v.bVal), 8); return S_OK;
    case VT_UI1: SetInteger(n, v.bVal, 8); return S_OK;
    case VT_I2: SetInteger(n, v.iVal, 16); return S_OK;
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
    case VT_BOOL:
      // Passed on as it stands: an editor may answer true as 1.
      SetInteger(n, v.boolVal, 16);
      n.boolean = true;
      return S_OK;
    case VT_R4: n.kind = Number::Real, n.real = v.fltVal, n.single = true; return S_OK;
    case VT_R8: n.kind = Number::Real, n.real = v.dblVal; return S_OK;
    case VT_DATE: n.kind = Number::Real, n.real = v.date, n.date = true; return S_OK;
    case VT_CY: n.kind = Number::Currency, n.integer = v.cyVal.int64; return S_OK;
    case VT_BSTR:
      n.kind = Number::Text, n.text = v.bstrVal, n.length = SysStringLen(v.bstrVal);
      return S_OK;
    case VT_DECIMAL: n.kind = Number::Decimal, n.decimal = v.decVal; return S_OK;
    default:  // null, error, interfaces
      return DISP_E_TYPEMISMATCH;
  }
}

// Reads a text in the conventions of `lcid`, or a DECIMAL, as a number; other kinds pass
// unchanged.
HRESULT Resolve(Number& n, LCID lcid) {
  HRESULT hr = S_OK;
  if (n.kind == Number::Text) {
    portable::NumberFormat format;
    portable::LocaleNumbers(lcid, format);  // en-US's where the user's cannot be read
    hr = portable::ParseNumberText(n.text, n.length, format, n.parsed);
  } else if (n.kind == Number::Decimal) {
    hr = portable::ParseDecimal(n.decimal, n.parsed);
  } else {
    return S_OK;
  }
  if (SUCCEEDED(hr)) n.kind = Number::Parsed;
  return hr;
}

// The integer of `bits` bits that a number gives. An integer of a kind just as wide (a VT_UI4
// for a VT_I4), and a boolean, give their bits unchanged.
HRESULT ToInteger(Number n, int bits, bool is_signed, LCID lcid, LONGLONG& out) {
  if (const HRESULT hr = Resolve(n, lcid); FAILED(hr)) return hr;
  const LONGLONG span = LONGLONG{1} << bits;
  const LONGLONG low = is_signed ? -span / 2 : 0;
  const LONGLONG high = is_signed ? span / 2 - 1 : span - 1;
  switch (n.kind) {
    case Number::Empty: out = 0; return S_OK;
    case Number::Integer:
      if (n.width == bits || n.boolean) {
        out = n.integer & (span - 1);
        if (is_signed && out > high) out -= span;
        return S_OK;
      }
      out = n.integer;
      break;
    case Number::Real: {
      if (std::isnan(n.real)) return DISP_E_OVERFLOW;
      const auto rounded = static_cast<double>(platform::RoundHalfEven(n.real));
      if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high)) {
        return DISP_E_OVERFLOW;
      }
      out = static_cast<LONGLONG>(rounded);
      return S_OK;
    }
    case Number::Currency: out = platform::RoundCurrency(n.integer); break;
    case Number::Parsed: return portable::NumberToInteger(n.parsed, bits, is_signed, out);
    case Number::Text: case Number::Decimal: return DISP_E_TYPEMISMATCH;
  }
  if (out < low || out > high) return DISP_E_OVERFLOW;
  return S_OK;
}

HRESULT ToReal(Number n, LCID lcid, double& out) {
  if (const HRESULT hr = Resolve(n, lcid); FAILED(hr)) return hr;
  switch (n.kind) {
    case Number::Empty: out = 0; return S_OK;
    case Number::Integer: out = static_cast<double>(n.integer); return S_OK;
    case Number::Real: out = n.real; return S_OK;
    case Number::Currency: out = static_cast<double>(n.integer) / 10000.0; return S_OK;
    case Number::Parsed: return portable::NumberToReal(n.parsed, out);
    case Number::Text: case Number::Decimal: break;
  }
  return DISP_E_TYPEMISMATCH;
}

// A DECIMAL written out: its digits, with the decimal symbol where its scale puts it and no
// zero at the end of the fraction.
HRESULT DecimalText(const DECIMAL& decimal, const std::u16string& symbol, std::u16string& text) {
  ParsedNumber number;
  if (const HRESULT hr = portable::ParseDecimal(decimal, number); FAILED(hr)) return hr;
  std::string digits = number.digits.empty() ? "0" : number.digits;
  long long exponent = number.digits.empty() ? 0 : number.exponent;
  for (; exponent > 0; --exponent) digits.push_back('0');
  if (exponent < 0) {
    const auto fraction = static_cast<std::size_t>(-exponent);
    if (digits.size() <= fraction) digits.insert(0, fraction - digits.size() + 1, '0');
    text.assign(digits.begin(), digits.end() - static_cast<long>(fraction));
    text += symbol;
    text.append(digits.end() - static_cast<long>(fraction), digits.end());
  } else {
    text.assign(digits.begin(), digits.end());
  }
  if (number.negative) text.insert(0, u"-");
  return S_OK;
}

HRESULT ToText(const Number& n, LCID lcid, BSTR& out) {
  portable::NumberFormat format;
  portable::LocaleNumbers(lcid, format);  // en-US's where the user's cannot be read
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
        text = portable::FormatReal(n.real, n.single ? 7 : 15, format.decimal);
      }
      break;
    case Number::Currency: text = portable::FormatCurrency(n.integer, format.decimal); break;
    case Number::Text: text.assign(n.text, n.length); break;
    case Number::Decimal:
      if (const HRESULT hr = DecimalText(n.decimal, format.decimal, text); FAILED(hr)) return hr;
      break;
    case Number::Parsed: return DISP_E_TYPEMISMATCH;
  }
  out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT Convert(VARIANT& out, const VARIANT& value, LCID lcid, VARTYPE vt) {
  Number n;
  if (const HRESULT hr = ToNumber(value, n); FAILED(hr)) return hr;
  out.vt = vt;
  switch (vt) {
    case VT_I2: case VT_I4: case VT_UI1: {
      const int bits = vt == VT_I2 ? 16 : vt == VT_I4 ? 32 : 8;
      LONGLONG result = 0;
      if (const HRESULT hr = ToInteger(n, bits, vt != VT_UI1, lcid, result); FAILED(hr)) {
        return hr;
      }
      if (vt == VT_I2) out.iVal = static_cast<SHORT>(result);
      if (vt == VT_I4) out.lVal = static_cast<LONG>(result);
      if (vt == VT_UI1) out.bVal = static_cast<BYTE>(result);
      return S_OK;
    }
    case VT_R8:
      return ToReal(n, lcid, out.dblVal);
    case VT_R4: {
      double result = 0;
      if (const HRESULT hr = ToReal(n, lcid, result); FAILED(hr)) return hr;
      if (std::isfinite(result) && std::fabs(result) >= platform::kFloatOverflow) {
        return DISP_E_OVERFLOW;
      }
      out.fltVal = static_cast<float>(result);
      return S_OK;
    }
    case VT_BOOL: {
      double result = 0;
      if (n.kind == Number::Integer) {
        result = static_cast<double>(n.integer);
      } else if (const HRESULT hr = ToReal(n, lcid, result); FAILED(hr)) {
        return hr;
      }
      out.boolVal = result != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    case VT_BSTR:
      return ToText(n, lcid, out.bstrVal);
    default:
      return DISP_E_TYPEMISMATCH;
  }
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
