// Late-bound calls through IDispatch, and object creation from a ProgID.
//
// The call path is kept lean: the name and the arguments live on the stack, the dispatch id is
// looked up afresh each time, and nothing is allocated unless a call fails or a name is longer
// than the stack buffer.
#include "host/automation.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/com_ref.h"
#include "host/failure.h"
#include "host/status_text.h"

namespace host {
namespace {

constexpr std::size_t kMaxArgs = 64;
constexpr std::size_t kFewArgs = 4;
constexpr int kNameBuffer = 128;    // UTF-16 units, the terminating NUL included
constexpr int kProgIdBuffer = 128;  // at most 127 characters and the NUL

[[noreturn]] void Fail(const std::string& text, HRESULT status) {
  throw AutomationFailure(text, status);
}

[[noreturn]] void FailWithStatus(HRESULT status) { Fail(SystemText(status), status); }

[[noreturn, gnu::noinline]] void FailUnknownName(std::string_view name) {
  Fail("Method '" + std::string(name) + "' not supported by automation object", 0);
}

// The interface that `target` holds, directly or by reference.
IDispatch* DispatchOf(const Variant& target) {
  const VARIANT& raw = target.Raw();
  IDispatch* dispatch = nullptr;
  if (raw.vt == VT_DISPATCH) {
    dispatch = raw.pdispVal;
  } else if (raw.vt == (VT_DISPATCH | VT_BYREF) && raw.ppdispVal != nullptr) {
    dispatch = *raw.ppdispVal;
  }
  if (dispatch == nullptr) Fail(kNotAnObject, 0);
  return dispatch;
}

// The id of `name`, already converted to NUL-terminated UTF-16 in `wide`.
DISPID IdOf(IDispatch* dispatch, LPOLESTR wide, std::string_view name) {
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, &wide, 1, GetThreadLocale(), &id);
  if (hr == DISP_E_UNKNOWNNAME) FailUnknownName(name);
  if (FAILED(hr)) FailWithStatus(hr);
  return id;
}

// A name too long for the buffer on the stack, converted on the heap. A name that cannot be
// converted is sent empty; no member has that name.
[[gnu::noinline]] DISPID LookUpLongName(IDispatch* dispatch, std::string_view name) {
  std::unique_ptr<OLECHAR[]> heap;
  OLECHAR empty[1] = {0};
  LPOLESTR wide = empty;
  if (name.size() < static_cast<std::size_t>(INT_MAX)) {
    const int length = static_cast<int>(name.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, name.data(), length, nullptr, 0);
    if (units > 0 && units < INT_MAX) {
      heap = std::make_unique<OLECHAR[]>(static_cast<std::size_t>(units) + 1);
      if (MultiByteToWideChar(CP_ACP, 0, name.data(), length, heap.get(), units) == units) {
        heap[static_cast<std::size_t>(units)] = 0;
        wide = heap.get();
      }
    }
  }
  return IdOf(dispatch, wide, name);
}

// Looks the member's id up: the name is converted on the stack (the length is known, so the
// conversion need not look for its end), or on the heap when it is long.
DISPID LookUp(IDispatch* dispatch, std::string_view name) {
  if (name.size() >= static_cast<std::size_t>(kNameBuffer)) return LookUpLongName(dispatch, name);
  OLECHAR wide[kNameBuffer];
  int units = 0;
  if (!name.empty()) {
    // At most one UTF-16 unit a byte: a name shorter than the buffer always fits.
    units = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide,
                                kNameBuffer - 1);
  }
  wide[units > 0 ? units : 0] = 0;  // a name that cannot be converted is sent empty
  return IdOf(dispatch, wide, name);
}

// The EXCEPINFO of one Invoke; its texts are freed however the call ends.
struct ExceptionInfo {
  EXCEPINFO info{};
  ExceptionInfo() noexcept = default;
  ~ExceptionInfo() {
    // Most calls leave all three empty: no call into the platform then.
    if (info.bstrSource != nullptr) SysFreeString(info.bstrSource);
    if (info.bstrDescription != nullptr) SysFreeString(info.bstrDescription);
    if (info.bstrHelpFile != nullptr) SysFreeString(info.bstrHelpFile);
  }
  ExceptionInfo(const ExceptionInfo&) = delete;
  ExceptionInfo& operator=(const ExceptionInfo&) = delete;
};

// One of the EXCEPINFO's texts made 8-bit; empty where the editor left none.
std::string TextOf(BSTR text) { return text != nullptr ? Narrow(text, SysStringLen(text)) : ""; }

[[noreturn, gnu::noinline]] void FailInvoke(HRESULT hr, const EXCEPINFO& info) {
  if (hr != DISP_E_EXCEPTION) FailWithStatus(hr);
  std::string text = TextOf(info.bstrDescription);
  TrimMessage(text);
  if (text.empty()) text = SystemText(info.scode);
  throw AutomationFailure(text, info.scode,
                          {TextOf(info.bstrSource), TextOf(info.bstrHelpFile), info.dwHelpContext});
}

void Invoke(IDispatch* dispatch, DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result) {
  ExceptionInfo exception;
  const HRESULT hr =
      dispatch->Invoke(id, IID_NULL, 0, flags, &params, result, &exception.info, nullptr);
  if (hr != S_OK) FailInvoke(hr, exception.info);
}

}  // namespace

Arg Arg::Int(std::int32_t value) noexcept {
  Arg arg;
  arg.kind_ = Kind::Int;
  arg.int_ = value;
  arg.ptr_ = nullptr;
  return arg;
}

Arg Arg::IntRef(std::int32_t& variable) noexcept {
  Arg arg;
  arg.kind_ = Kind::IntRef;
  arg.int_ = 0;
  arg.ptr_ = &variable;
  return arg;
}

Arg Arg::Value(const Variant& value) noexcept {
  Arg arg;
  arg.kind_ = Kind::Value;
  arg.int_ = 0;
  arg.ptr_ = &value;
  return arg;
}

void Arg::Fill(VARIANTARG& slot) const noexcept {
  switch (kind_) {
    case Kind::Int:
      std::memset(&slot, 0, sizeof slot);
      slot.vt = VT_I4;
      slot.lVal = int_;
      break;
    case Kind::IntRef:
      std::memset(&slot, 0, sizeof slot);
      slot.vt = VT_I4 | VT_BYREF;
      slot.plVal = static_cast<LONG*>(const_cast<void*>(ptr_));
      break;
    case Kind::Value:
      // Handed over as it is: the same type code and value, no reference added.
      std::memcpy(&slot, &static_cast<const Variant*>(ptr_)->Raw(), sizeof slot);
      break;
  }
}

namespace {

// Fills the DISPPARAMS from `args`, in `slots`, and makes the call.
void InvokeWith(IDispatch* dispatch, DISPID id, std::initializer_list<Arg> args, Variant* result,
                VARIANTARG* slots) {
  const std::size_t count = args.size();
  std::size_t slot = count;
  for (const Arg& arg : args) arg.Fill(slots[--slot]);  // the last argument goes first
  DISPPARAMS params;
  params.rgvarg = count != 0 ? slots : nullptr;
  params.rgdispidNamedArgs = nullptr;
  params.cArgs = static_cast<UINT>(count);
  params.cNamedArgs = 0;

  const WORD flags = count == 0 && result != nullptr ? DISPATCH_METHOD | DISPATCH_PROPERTYGET
                                                     : DISPATCH_METHOD;
  Invoke(dispatch, id, flags, params, result != nullptr ? result->RawForWrite() : nullptr);
}

// A call with more arguments than the editor's members take, slots for all 64 on the stack.
[[gnu::noinline]] void InvokeWithManyArgs(IDispatch* dispatch, DISPID id,
                                          std::initializer_list<Arg> args, Variant* result) {
  VARIANTARG slots[kMaxArgs];
  InvokeWith(dispatch, id, args, result, slots);
}

}  // namespace

void CallMember(const Variant& target, std::string_view name, std::initializer_list<Arg> args,
                Variant* result) {
  IDispatch* dispatch = DispatchOf(target);
  if (args.size() > kMaxArgs) FailWithStatus(DISP_E_BADPARAMCOUNT);
  const DISPID id = LookUp(dispatch, name);
  if (result != nullptr) result->Clear();
  // The editor's members take at most three arguments: their slots are all the stack holds on
  // the way to the editor, which keeps the frames under the editor's own close together.
  if (args.size() > kFewArgs) return InvokeWithManyArgs(dispatch, id, args, result);
  VARIANTARG slots[kFewArgs];
  InvokeWith(dispatch, id, args, result, slots);
}

void PutMember(const Variant& target, std::string_view name, const Arg& value) {
  IDispatch* dispatch = DispatchOf(target);
  const DISPID id = LookUp(dispatch, name);

  VARIANTARG slot;
  value.Fill(slot);
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params;
  params.rgvarg = &slot;
  params.rgdispidNamedArgs = &named;
  params.cArgs = 1;
  params.cNamedArgs = 1;

  const WORD flags =
      (slot.vt & VT_TYPEMASK) == VT_DISPATCH ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
  Invoke(dispatch, id, flags, params, nullptr);
}

Variant CreateAutomationObject(const char* progId) {
  OLECHAR wide[kProgIdBuffer];
  if (MultiByteToWideChar(CP_ACP, 0, progId, -1, wide, kProgIdBuffer) <= 0) wide[0] = 0;

  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(wide, &clsid);
  if (FAILED(hr)) FailWithStatus(hr);

  ComRef<IDispatch> dispatch;
  {
    ComRef<IUnknown> unknown;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                          reinterpret_cast<void**>(unknown.Put()));
    if (FAILED(hr)) FailWithStatus(hr);
    hr = unknown.Get()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Put()));
  }  // the IUnknown goes here, whether or not the query succeeded
  if (FAILED(hr)) FailWithStatus(hr);

  VARIANT raw;
  std::memset(&raw, 0, sizeof raw);
  raw.vt = VT_DISPATCH;
  raw.pdispVal = dispatch.Detach();
  return Variant::Adopt(raw);
}

}  // namespace host
