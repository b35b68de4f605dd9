// jedsim's side of the COM boundary, where a client's call comes in: what every method that a
// client calls does alike. No C++ exception crosses the boundary, and both class factories (the
// core's and the local server's) answer QueryInterface the same way.
#pragma once

#include <new>

#include "platform/platform.h"

namespace jedsim {

// The status of the C++ failure being handled, for a method that a client called: exhausted
// memory is E_OUTOFMEMORY, anything else E_UNEXPECTED. Called only inside a handler, as
//   try { ... } catch (...) { return FailureStatus(); }
inline HRESULT FailureStatus() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// IClassFactory::QueryInterface for `factory`: IUnknown and IClassFactory are the factory
// itself, with a reference added for the caller; any other interface is refused.
inline HRESULT QueryClassFactory(IClassFactory* factory, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    factory->AddRef();
    *ppv = factory;
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

}  // namespace jedsim
