// VariantInit, VariantClear, VariantCopy and VariantCopyInd.
#include <cstring>

#include "platform/by_reference.h"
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
  // A variant that a VT_VARIANT reference points at must hold a kind a variant may carry.
  if ((src->vt & VT_TYPEMASK) == VT_VARIANT && src->byref != nullptr &&
      !IsValidVariantType(src->pvarVal->vt)) {
    return E_INVALIDARG;
  }
  VARIANT value;
  const HRESULT hr = platform::FollowReference(*src, value);
  return FAILED(hr) ? hr : CopyDirect(dest, &value);
}

HRESULT CopyInto(VARIANT* dest, const VARIANT* src, bool indirect) {
  if (indirect && (src->vt & VT_BYREF) != 0) return CopyReferenced(dest, src);
  return CopyDirect(dest, src);
}

HRESULT Copy(VARIANT* dest, const VARIANT* src, bool indirect) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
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
  if (!IsValidVariantType(pvarg->vt)) return DISP_E_BADVARTYPE;
  switch (pvarg->vt) {
    case VT_BSTR:
      SysFreeString(pvarg->bstrVal);
      break;
    case VT_DISPATCH:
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
