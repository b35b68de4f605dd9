// VariantInit, VariantClear, VariantCopy and VariantCopyInd.
#include <cstring>

#include "platform/portable/ole.h"
#include "platform/portable/variant_types.h"

using portable::IsValidVariantType;

namespace {

// Copies a value held directly (not by reference) into a cleared `dest`: a text is duplicated,
// an object gains a reference, everything else is copied bit for bit.
HRESULT CopyDirect(VARIANT* dest, const VARIANT* src) {
  if (src->vt == VT_BSTR) {  // a null text is copied as an empty one
    BSTR copy = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (copy == nullptr) return E_OUTOFMEMORY;
    *dest = *src;
    dest->bstrVal = copy;
    return S_OK;
  }
  *dest = *src;
  if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal != nullptr) {
    src->punkVal->AddRef();
  }
  return S_OK;
}

// Copies the value that a by-reference `src` points at into a cleared `dest`.
HRESULT CopyReferenced(VARIANT* dest, const VARIANT* src) {
  if (src->byref == nullptr) return E_INVALIDARG;
  const auto base = static_cast<VARTYPE>(src->vt & VT_TYPEMASK);
  if (base == VT_VARIANT) {
    const VARIANT* inner = src->pvarVal;
    // A variant that a VT_VARIANT reference points at holds a value, or a plain reference.
    if (!IsValidVariantType(inner->vt) || inner->vt == (VT_VARIANT | VT_BYREF)) {
      return E_INVALIDARG;
    }
    return (inner->vt & VT_BYREF) != 0 ? CopyReferenced(dest, inner) : CopyDirect(dest, inner);
  }
  VARIANT value;
  VariantInit(&value);
  value.vt = base;
  switch (base) {
    case VT_I1: case VT_UI1: std::memcpy(&value.bVal, src->byref, 1); break;
    case VT_I2: case VT_UI2: case VT_BOOL: std::memcpy(&value.iVal, src->byref, 2); break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR:
      std::memcpy(&value.lVal, src->byref, 4);
      break;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE:
      std::memcpy(&value.llVal, src->byref, 8);
      break;
    case VT_BSTR: value.bstrVal = *src->pbstrVal; break;
    case VT_DISPATCH: case VT_UNKNOWN: value.punkVal = *src->ppunkVal; break;
    case VT_DECIMAL:
      value.decVal = *src->pdecVal;
      value.vt = VT_DECIMAL;  // over the DECIMAL's reserved word
      break;
    default: return DISP_E_BADVARTYPE;
  }
  return CopyDirect(dest, &value);
}

HRESULT CopyInto(VARIANT* dest, const VARIANT* src, bool indirect) {
  if (indirect && (src->vt & VT_BYREF) != 0) return CopyReferenced(dest, src);
  return CopyDirect(dest, src);
}

HRESULT Copy(VARIANT* dest, const VARIANT* src, bool indirect) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (src->vt == VT_DISPATCH && dest != src) {
    // An object reference, the copy a run makes for every surface: straight to its AddRef.
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) return cleared;
    *dest = *src;
    if (src->pdispVal != nullptr) src->pdispVal->AddRef();
    return S_OK;
  }
  if (!IsValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
  if (dest == src) {
    if (!indirect || (src->vt & VT_BYREF) == 0) return S_OK;
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = CopyReferenced(&value, src);
    if (FAILED(hr)) return hr;
    *dest = value;  // what `dest` pointed at is not its own: nothing to let go
    return S_OK;
  }
  const HRESULT cleared = VariantClear(dest);
  if (FAILED(cleared)) return cleared;
  const HRESULT hr = CopyInto(dest, src, indirect);
  if (FAILED(hr)) VariantInit(dest);
  return hr;
}

}  // namespace

void VariantInit(VARIANTARG* pvarg) {
  pvarg->vt = VT_EMPTY;
  pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
  pvarg->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
  if (pvarg == nullptr) return E_INVALIDARG;
  if (pvarg->vt == VT_DISPATCH) {  // the kind a run lets go of most often
    if (pvarg->pdispVal != nullptr) pvarg->pdispVal->Release();
    VariantInit(pvarg);
    return S_OK;
  }
  if (!IsValidVariantType(pvarg->vt)) return DISP_E_BADVARTYPE;
  switch (pvarg->vt) {
    case VT_BSTR:
      SysFreeString(pvarg->bstrVal);
      break;
    case VT_UNKNOWN:
      if (pvarg->punkVal != nullptr) pvarg->punkVal->Release();
      break;
    default:  // values held directly or by reference own nothing
      break;
  }
  VariantInit(pvarg);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  return Copy(pvargDest, pvargSrc, false);
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
  return Copy(pvarDest, pvargSrc, true);
}
