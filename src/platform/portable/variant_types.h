// Which type codes a VARIANT of the portable layer may carry.
#pragma once

#include "platform/portable/ole.h"

namespace portable {

// A value kind that may stand on its own in a VARIANT.
inline bool IsValueType(VARTYPE base) {
  switch (base) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY:
    case VT_DATE: case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN:
    case VT_DECIMAL: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT:
    case VT_UINT:
      return true;
    default:
      return false;
  }
}

// A type code that a VARIANT may carry: a value kind, or a value kind by reference. Empty and
// null have nothing to point at. VT_VARIANT on its own holds nothing that could be converted,
// but it is copied and cleared as Windows does.
inline bool IsValidVariantType(VARTYPE vt) {
  const auto base = static_cast<VARTYPE>(vt & VT_TYPEMASK);
  if ((vt & ~(VT_TYPEMASK | VT_BYREF)) != 0) return false;
  if ((vt & VT_BYREF) != 0) return base == VT_VARIANT || (base > VT_NULL && IsValueType(base));
  return IsValueType(base) || base == VT_VARIANT;
}

}  // namespace portable
