// A counted IDispatch for the tests: records its references and answers DISPID_VALUE with a
// value set by the test.
#pragma once

#include "platform/platform.h"

namespace portable_test {

// Gives a test an automation object whose lifetime the test keeps: Release only decrements, so the
// object is not destroyed at zero and the count can still be read after the code under test has
// let go. Invoke records what it was asked before it answers, and gives the same answer for every
// member: the failure in status if there is one, otherwise a copy of value.
class FakeDispatch final : public IDispatch {
 public:
  FakeDispatch() { VariantInit(&value); }
  ~FakeDispatch() { VariantClear(&value); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      // The caller receives its own reference, to be matched by one Release; a refused interface
      // leaves the count alone.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID lcid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    ++invocations;
    last_member = member;
    last_lcid = lcid;
    last_flags = flags;
    last_argument_count = params != nullptr ? params->cArgs : 0;
    // Checked after the recording, so a failing call is still counted and result stays untouched.
    if (FAILED(status)) return status;
    return result != nullptr ? VariantCopy(result, &value) : S_OK;
  }

  ULONG references = 1;  // the test's own
  VARIANT value;
  HRESULT status = S_OK;
  int invocations = 0;
  DISPID last_member = DISPID_UNKNOWN;
  LCID last_lcid = 0;
  WORD last_flags = 0;
  UINT last_argument_count = 0;
};

}  // namespace portable_test
