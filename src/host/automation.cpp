// Late-bound calls through IDispatch, and object creation from a ProgID.
#include "host/automation.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/com_ref.h"
#include "host/failure.h"
#include "host/status_text.h"

namespace host {
namespace {

constexpr std::size_t kMaxArgs = 64;
constexpr int kProgIdBuffer = 128;  // at most 127 characters and the NUL

// One late-bound call: the member's name and the object it is made on. A failure of the call
// names both (CallSite).
struct Call {
  const Variant& target;
  std::string_view name;
  IDispatch* dispatch;

  CallSite Site() const { return {std::string(name), &target, dispatch}; }
  [[noreturn]] void Fail(const std::string& text, HRESULT status) const {
    throw AutomationFailure(text, status, Site());
  }
  [[noreturn]] void FailWithStatus(HRESULT status) const { Fail(SystemText(status), status); }
};

[[noreturn]] void FailWithStatus(HRESULT status) {
  throw AutomationFailure(SystemText(status), status);
}

// The call of `name` on the object that `target` holds.
Call CallOn(const Variant& target, std::string_view name) {
  const Call call{target, name, ObjectOf(target)};
  if (call.dispatch == nullptr) call.Fail(kNotAnObject, 0);
  return call;
}

// The id of member `name`, sent in UTF-16. A name that cannot be converted is sent empty (an
// empty one too: a conversion of no bytes fails); no member has that name. The editor's names fit the buffer; a longer name goes on the heap.
DISPID LookUp(const Call& call) {
  const std::string_view name = call.name;
  constexpr int kNameBuffer = 128;  // UTF-16 units, the terminating NUL included
  OLECHAR buffer[kNameBuffer];
  std::vector<OLECHAR> heap;
  OLECHAR* wide = buffer;
  int units = 0;
  if (name.size() < static_cast<std::size_t>(INT_MAX)) {
    const int length = static_cast<int>(name.size());
    int room = kNameBuffer - 1;  // at most one UTF-16 unit a byte: a shorter name always fits
    if (length > room) {
      // On the heap: as many units as the name converts to (never more than its bytes) and the
      // NUL. A name that cannot be converted gets none, and its conversion fails again below.
      room = MultiByteToWideChar(CP_ACP, 0, name.data(), length, nullptr, 0);
      heap.resize(static_cast<std::size_t>(room) + 1);
      wide = heap.data();
    }
    units = MultiByteToWideChar(CP_ACP, 0, name.data(), length, wide, room);
  }
  wide[units] = 0;
  LPOLESTR names = wide;
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = call.dispatch->GetIDsOfNames(IID_NULL, &names, 1, GetThreadLocale(), &id);
  if (hr == DISP_E_UNKNOWNNAME) {
    call.Fail("Method '" + std::string(name) + "' not supported by automation object", hr);
  }
  if (FAILED(hr)) call.FailWithStatus(hr);
  return id;
}

// The EXCEPINFO of one Invoke; its texts are freed however the call ends.
struct ExceptionInfo {
  EXCEPINFO info{};
  ExceptionInfo() noexcept = default;
  ~ExceptionInfo() {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
  ExceptionInfo(const ExceptionInfo&) = delete;
  ExceptionInfo& operator=(const ExceptionInfo&) = delete;
};

// One of the EXCEPINFO's texts made 8-bit by `convert` (Narrow or Utf8); empty where the
// editor left none.
std::string TextOf(BSTR text, std::string (*convert)(const OLECHAR*, std::size_t)) {
  return text != nullptr ? convert(text, SysStringLen(text)) : "";
}

// The editor's description as a failure's text: trimmed.
std::string Description(BSTR text, std::string (*convert)(const OLECHAR*, std::size_t)) {
  std::string description = TextOf(text, convert);
  TrimMessage(description);
  return description;
}

[[noreturn]] void FailInvoke(const Call& call, HRESULT hr, const EXCEPINFO& info) {
  if (hr != DISP_E_EXCEPTION) call.FailWithStatus(hr);
  std::string text = Description(info.bstrDescription, Narrow);
  if (text.empty()) text = SystemText(info.scode);
  throw AutomationFailure(text, info.scode, call.Site(),
                          {TextOf(info.bstrSource, Utf8), Description(info.bstrDescription, Utf8),
                           TextOf(info.bstrHelpFile, Utf8), info.dwHelpContext});
}

void Invoke(const Call& call, DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result) {
  ExceptionInfo exception;
  const HRESULT hr =
      call.dispatch->Invoke(id, IID_NULL, 0, flags, &params, result, &exception.info, nullptr);
  if (hr != S_OK) FailInvoke(call, hr, exception.info);
}

}  // namespace

IDispatch* ObjectOf(const Variant& target) noexcept {
  const VARIANT& raw = target.Raw();
  if (raw.vt == VT_DISPATCH) return raw.pdispVal;
  if (raw.vt == (VT_DISPATCH | VT_BYREF) && raw.ppdispVal != nullptr) return *raw.ppdispVal;
  return nullptr;
}

// Each kind sets the one field it uses; the other stays zero.
Arg Arg::Int(std::int32_t value) noexcept {
  Arg arg{};
  arg.kind_ = Kind::Int;
  arg.int_ = value;
  return arg;
}

Arg Arg::IntRef(std::int32_t& variable) noexcept {
  Arg arg{};
  arg.kind_ = Kind::IntRef;
  arg.ptr_ = &variable;
  return arg;
}

Arg Arg::Value(const Variant& value) noexcept {
  Arg arg{};
  arg.kind_ = Kind::Value;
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

void CallMember(const Variant& target, std::string_view name, std::initializer_list<Arg> args,
                Variant* result) {
  const Call call = CallOn(target, name);
  if (args.size() > kMaxArgs) call.FailWithStatus(DISP_E_BADPARAMCOUNT);
  const DISPID id = LookUp(call);
  if (result != nullptr) result->Clear();

  VARIANTARG slots[kMaxArgs];
  std::size_t slot = args.size();
  for (const Arg& arg : args) arg.Fill(slots[--slot]);  // the last argument goes first
  DISPPARAMS params;
  params.rgvarg = args.size() != 0 ? slots : nullptr;
  params.rgdispidNamedArgs = nullptr;
  params.cArgs = static_cast<UINT>(args.size());
  params.cNamedArgs = 0;

  const WORD flags = args.size() == 0 && result != nullptr
                         ? DISPATCH_METHOD | DISPATCH_PROPERTYGET
                         : DISPATCH_METHOD;
  Invoke(call, id, flags, params, result != nullptr ? result->RawForWrite() : nullptr);
}

void PutMember(const Variant& target, std::string_view name, const Arg& value) {
  const Call call = CallOn(target, name);
  const DISPID id = LookUp(call);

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
  Invoke(call, id, flags, params, nullptr);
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
