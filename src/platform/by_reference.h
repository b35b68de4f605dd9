// Following a VARIANT that holds its value by reference. The program's own conversions follow
// references this way on every platform, and the portable layer's variant routines do too, so
// that off Windows they answer as oleaut32 does.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/platform.h"

namespace platform {

// The value that `in` stands for, as a bit copy that owns nothing: `in` itself, or for a value
// held by reference the value it points at. A VT_VARIANT reference leads into the variant it
// points at, which may hold a reference of another kind but not a VT_VARIANT reference again.
// E_INVALIDARG for a null reference and for a VT_VARIANT reference to one; DISP_E_BADVARTYPE
// for a kind that nothing can point at.
inline HRESULT FollowReference(const VARIANT& in, VARIANT& out) noexcept {
  if ((in.vt & VT_BYREF) == 0) {
    out = in;
    return S_OK;
  }
  if (in.byref == nullptr) return E_INVALIDARG;
  const auto base = static_cast<VARTYPE>(in.vt & VT_TYPEMASK);
  if (base == VT_VARIANT) {
    const VARIANT& inner = *in.pvarVal;
    if (inner.vt == (VT_VARIANT | VT_BYREF)) return E_INVALIDARG;
    return FollowReference(inner, out);
  }
  if (base == VT_DECIMAL) {  // a DECIMAL fills the whole VARIANT, its type code included
    out.decVal = *in.pdecVal;
    out.vt = VT_DECIMAL;
    return S_OK;
  }
  std::size_t size;
  switch (base) {
    case VT_I1: case VT_UI1: size = 1; break;
    case VT_I2: case VT_UI2: case VT_BOOL: size = 2; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: size = 4; break;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: size = 8; break;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: size = sizeof(void*); break;
    default: return DISP_E_BADVARTYPE;
  }
  std::memset(&out, 0, sizeof out);
  out.vt = base;
  std::memcpy(&out.llVal, in.byref, size);  // every member of the value union starts here
  return S_OK;
}

}  // namespace platform
