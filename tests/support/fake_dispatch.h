// A server's side of IDispatch for the tests of the late-bound protocol: counts its references,
// records every name lookup and Invoke as it arrives, and answers as a test sets it up. It knows
// none of the editor's members (the stage tests run against jedsim). Written against the
// platform layer only, so that the platform's own tests use it as the host's do.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace test_support {

// ASCII text as a new BSTR, on either platform's OLECHAR.
inline BSTR NewText(const char* ascii) {
  const std::vector<OLECHAR> wide(ascii, ascii + std::strlen(ascii));
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

struct LookupRecord {
  std::string name;
  UINT count;
  LCID lcid;
  bool nullIid;
};

struct InvokeRecord {
  DISPID id;
  WORD flags;
  LCID lcid;
  bool nullIid;
  std::vector<VARIANT> args;  // rgvarg as it arrived: index 0 is the last argument
  std::vector<DISPID> named;
  bool namedNull;  // rgdispidNamedArgs is null
  bool wantsResult;
  bool cleanExcepInfo;  // all of it zero on arrival
  bool nullArgErr;
};

class FakeDispatch final : public IDispatch {
 public:
  FakeDispatch() { VariantInit(&value); }
  ~FakeDispatch() { VariantClear(&value); }
  FakeDispatch(const FakeDispatch&) = delete;
  FakeDispatch& operator=(const FakeDispatch&) = delete;

  ULONG refs = 1;  // the test's own reference
  std::map<std::string, DISPID> members;  // names it knows; any other is DISP_E_UNKNOWNNAME
  HRESULT lookupStatus = S_OK;            // answered for every lookup when not S_OK
  HRESULT invokeStatus = S_OK;
  // Runs inside Invoke, before it answers; may write the result, the by-reference arguments and
  // the EXCEPINFO. Without it, a successful Invoke that wants a result gets a copy of `value`.
  std::function<void(DISPPARAMS&, VARIANT*, EXCEPINFO&)> onInvoke;
  VARIANT value;
  bool refuseDispatch = false;  // QueryInterface refuses IID_IDispatch

  std::vector<LookupRecord> lookups;
  std::vector<InvokeRecord> invokes;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || (IsEqualIID(riid, IID_IDispatch) && !refuseDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override {
    std::string name;
    for (const OLECHAR* c = names[0]; *c != 0; ++c) name += static_cast<char>(*c);
    lookups.push_back({name, count, lcid, IsEqualIID(riid, IID_NULL)});
    if (lookupStatus != S_OK) return lookupStatus;
    const auto found = members.find(name);
    if (found == members.end()) return DISP_E_UNKNOWNNAME;
    ids[0] = found->second;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                                   UINT* argErr) override {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    if (params == nullptr) params = &none;
    InvokeRecord record{id,
                        flags,
                        lcid,
                        IsEqualIID(riid, IID_NULL),
                        {},
                        {},
                        params->rgdispidNamedArgs == nullptr,
                        result != nullptr,
                        info != nullptr,
                        argErr == nullptr};
    record.args.assign(params->rgvarg, params->rgvarg + params->cArgs);
    record.named.assign(params->rgdispidNamedArgs,
                        params->rgdispidNamedArgs + params->cNamedArgs);
    if (info != nullptr) {
      // Field by field: a 64-bit EXCEPINFO has padding between its fields, which no one reads.
      record.cleanExcepInfo &= info->wCode == 0 && info->wReserved == 0 &&
                               info->bstrSource == nullptr && info->bstrDescription == nullptr &&
                               info->bstrHelpFile == nullptr && info->dwHelpContext == 0 &&
                               info->pvReserved == nullptr &&
                               info->pfnDeferredFillIn == nullptr && info->scode == 0;
    }
    invokes.push_back(record);
    if (!onInvoke) {
      if (FAILED(invokeStatus) || result == nullptr) return invokeStatus;
      const HRESULT copied = VariantCopy(result, &value);
      return FAILED(copied) ? copied : invokeStatus;
    }
    // A caller that wants no exception details (the platform's own conversions) gets none.
    EXCEPINFO ignored;
    std::memset(&ignored, 0, sizeof ignored);
    onInvoke(*params, result, info != nullptr ? *info : ignored);
    if (info == nullptr) {
      SysFreeString(ignored.bstrSource);
      SysFreeString(ignored.bstrDescription);
      SysFreeString(ignored.bstrHelpFile);
    }
    return invokeStatus;
  }
};

}  // namespace test_support
