// VARIANTs for the tests, one builder a kind, written against the platform layer only so that
// the platform's own tests, the host's, the differential probe and the fuzz targets build their
// values alike (host_values.h gives the same values as host::Variants). Every byte of a
// VARIANT made here is zero but its type code and its value. A text owns its new BSTR and an
// object holds a new reference, which whoever keeps the VARIANT lets go of; a TableText stays
// until the test program ends, for tables of cases that only borrow their values.
#pragma once

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "support/fake_dispatch.h"

namespace test_support::raw {

// A VARIANT of type `vt` whose value is all zero.
inline VARIANT Make(VARTYPE vt) {
  VARIANT v;
  std::memset(&v, 0, sizeof v);
  v.vt = vt;
  return v;
}

inline VARIANT I1(signed char x) { VARIANT v = Make(VT_I1); v.bVal = BYTE(x); return v; }
inline VARIANT I2(SHORT x) { VARIANT v = Make(VT_I2); v.iVal = x; return v; }
inline VARIANT I4(LONG x) { VARIANT v = Make(VT_I4); v.lVal = x; return v; }
inline VARIANT Ui1(BYTE x) { VARIANT v = Make(VT_UI1); v.bVal = x; return v; }
inline VARIANT Ui2(USHORT x) { VARIANT v = Make(VT_UI2); v.iVal = static_cast<SHORT>(x); return v; }
inline VARIANT Ui4(ULONG x) { VARIANT v = Make(VT_UI4); v.lVal = static_cast<LONG>(x); return v; }
inline VARIANT Ui8(ULONGLONG x) { VARIANT v = Make(VT_UI8); v.llVal = static_cast<LONGLONG>(x); return v; }
inline VARIANT R4(float x) { VARIANT v = Make(VT_R4); v.fltVal = x; return v; }
inline VARIANT R8(double x) { VARIANT v = Make(VT_R8); v.dblVal = x; return v; }
inline VARIANT Date(double x) { VARIANT v = Make(VT_DATE); v.date = x; return v; }
// Currency, in ten-thousandths.
inline VARIANT Cy(LONGLONG x) { VARIANT v = Make(VT_CY); v.cyVal.int64 = x; return v; }
// A boolean of any 16 bits, as an editor that answers true as 1 sends it.
inline VARIANT BoolBits(SHORT x) { VARIANT v = Make(VT_BOOL); v.boolVal = x; return v; }
inline VARIANT Bool(bool x) { return BoolBits(x ? VARIANT_TRUE : VARIANT_FALSE); }
inline VARIANT Error(SCODE x) { VARIANT v = Make(VT_ERROR); v.scode = x; return v; }
// A DECIMAL of the 96-bit magnitude `high`:`low` divided by 10^scale.
inline VARIANT Decimal(ULONGLONG low, BYTE scale, bool negative = false, ULONG high = 0) {
  VARIANT v = Make(VT_EMPTY);
  v.decVal.Lo64 = low;
  v.decVal.Hi32 = high;
  v.decVal.scale = scale;
  v.decVal.sign = negative ? DECIMAL_NEG : 0;
  v.vt = VT_DECIMAL;  // the type code stands in the DECIMAL's reserved word
  return v;
}
// A text of any UTF-16 units, NULs included.
inline VARIANT Text(std::u16string_view text) {
  const std::vector<OLECHAR> units(text.begin(), text.end());
  VARIANT v = Make(VT_BSTR);
  v.bstrVal = SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
  return v;
}
// An ASCII text.
inline VARIANT Text(const char* ascii) {
  VARIANT v = Make(VT_BSTR);
  v.bstrVal = NewText(ascii);
  return v;
}
// A text that stays until the test program ends.
inline VARIANT TableText(std::u16string_view text) {
  struct Kept {
    ~Kept() {
      for (BSTR text : all) SysFreeString(text);
    }
    std::vector<BSTR> all;
  };
  static Kept kept;
  VARIANT v = Text(text);
  kept.all.push_back(v.bstrVal);
  return v;
}
// A new reference on `object`.
inline VARIANT Object(FakeDispatch& object) {
  VARIANT v = Make(VT_DISPATCH);
  v.pdispVal = &object;
  object.AddRef();
  return v;
}
// A value of type `vt` held by reference: `target` is where it stands.
inline VARIANT ByReference(VARTYPE vt, void* target) {
  VARIANT v = Make(static_cast<VARTYPE>(vt | VT_BYREF));
  v.byref = target;
  return v;
}

}  // namespace test_support::raw
