#include "host/automation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/failure.h"
#include "support/fake_dispatch.h"
#include "support/host_values.h"
#include "host/status_text.h"

namespace host {
namespace {

using test_support::ByReference;
using test_support::FakeDispatch;
using test_support::Hold;
using test_support::NewText;
using test_support::Own;
using test_support::Text;

// An arbitrary id: finding it in an invoke record shows that the answer of the lookup was passed
// on.
constexpr DISPID kMember = 17;

// Runs `f` and gives the AutomationFailure it raised.
template <class F>
AutomationFailure FailureOf(F&& f) {
  try {
    f();
  } catch (const AutomationFailure& failure) {
    return failure;
  }
  return AutomationFailure("(no failure)", 0x7fffffff);
}

// Calls "Member" with the integers 0 .. N-1 by value.
template <std::size_t... I>
void CallWithIntegers(const Variant& target, std::index_sequence<I...>) {
  // The pack is expanded inside the braces because the length of an initializer_list is fixed at
  // compile time. For N = 4 the list is Int(0), Int(1), Int(2), Int(3), so each argument's value
  // is its own position.
  CallMember(target, "Member", {Arg::Int(static_cast<std::int32_t>(I))...}, nullptr);
}

class LateBoundCall : public ::testing::Test {
 protected:
  LateBoundCall() { editor.members = {{"Member", kMember}}; }

  // The record belongs to the fake's list, so the reference ends when `invokes` is cleared. A test
  // that calls repeatedly clears the list before each call it wants to examine.
  const test_support::InvokeRecord& OnlyInvoke() {
    EXPECT_EQ(editor.invokes.size(), 1u);
    return editor.invokes.back();
  }

  // Declared before `target` so that it is destroyed after it: the Variant releases its reference
  // on a fake that still exists. With `target` alive the count stands at 2, the fake's own
  // reference and the Variant's.
  FakeDispatch editor;
  Variant target = Hold(editor);
};

TEST_F(LateBoundCall, TargetMustHoldAnObject) {
  IDispatch* none = nullptr;
  std::vector<Variant> targets;
  targets.emplace_back();
  targets.push_back(Variant::FromInteger(9));
  targets.push_back(Text("Member"));
  targets.push_back(ByReference(VT_DISPATCH, &none));    // a reference to no object
  targets.push_back(ByReference(VT_DISPATCH, nullptr));  // a reference to nothing at all
  // An object reference without an object.
  targets.push_back(Own(test_support::raw::Make(VT_DISPATCH)));
  Variant result = Variant::FromInteger(5);
  for (const Variant& notAnObject : targets) {
    AutomationFailure failure = FailureOf([&] { CallMember(notAnObject, "Member", {}, &result); });
    EXPECT_STREQ(failure.what(), "Variant does not reference an automation object");
    EXPECT_EQ(failure.Status(), 0);
    failure = FailureOf([&] { PutMember(notAnObject, "Member", Arg::Int(1)); });
    EXPECT_STREQ(failure.what(), "Variant does not reference an automation object");
  }
  EXPECT_TRUE(editor.lookups.empty());
  EXPECT_TRUE(editor.invokes.empty());
  EXPECT_EQ(ToInteger(result), 5);
}

TEST_F(LateBoundCall, LooksUpEveryCallAndInvokesWithTheId) {
  IDispatch* pointer = &editor;
  const Variant byRef = ByReference(VT_DISPATCH, &pointer);

  CallMember(target, "Member", {}, nullptr);
  CallMember(byRef, "Member", {}, nullptr);
  ASSERT_EQ(editor.lookups.size(), 2u);
  for (const test_support::LookupRecord& lookup : editor.lookups) {
    EXPECT_EQ(lookup.name, "Member");
    EXPECT_EQ(lookup.count, 1u);
    EXPECT_EQ(lookup.lcid, GetThreadLocale());
    EXPECT_TRUE(lookup.nullIid);
  }
  ASSERT_EQ(editor.invokes.size(), 2u);
  for (const test_support::InvokeRecord& call : editor.invokes) {
    EXPECT_EQ(call.id, kMember);
    EXPECT_TRUE(call.nullIid);
    EXPECT_EQ(call.lcid, 0u);
    EXPECT_TRUE(call.cleanExcepInfo);
    EXPECT_TRUE(call.nullArgErr);
    EXPECT_TRUE(call.named.empty());
  }
  EXPECT_EQ(editor.refs, 2u);  // the call took no reference of its own
}

TEST_F(LateBoundCall, NamesOfEveryLengthAreSentWhole) {
  // Up to 127 bytes a name is converted on the stack, from 128 on the heap; each is sent
  // NUL-terminated, whatever the buffer held before, and an empty one empty.
  for (const std::size_t length : {0u, 1u, 7u, 8u, 126u, 127u, 128u, 300u}) {
    SCOPED_TRACE(length);
    const std::string longer(length + 5, 'x');
    editor.members[longer] = 4;
    CallMember(target, longer, {}, nullptr);  // leaves its letters behind in the buffer
    const std::string name(length, 'n');
    editor.members[name] = 3;
    editor.lookups.clear();
    editor.invokes.clear();
    CallMember(target, name, {}, nullptr);
    ASSERT_EQ(editor.lookups.size(), 1u);
    EXPECT_EQ(editor.lookups[0].name, name);
    EXPECT_EQ(OnlyInvoke().id, 3);
  }
}

// The caller never says whether a name is a method or a property. Without arguments but with a
// result it may be either, so both flags are sent; in the other three combinations the call goes
// out as a plain method.
TEST_F(LateBoundCall, FlagsFollowArgumentsAndResult) {
  Variant result;
  struct Case {
    const char* what;
    bool withArgs;
    Variant* result;
    WORD flags;
  };
  const Case cases[] = {
      {"property read", false, &result, DISPATCH_METHOD | DISPATCH_PROPERTYGET},
      {"method without result", false, nullptr, DISPATCH_METHOD},
      {"method with arguments and result", true, &result, DISPATCH_METHOD},
      {"method with arguments", true, nullptr, DISPATCH_METHOD},
  };
  for (const Case& c : cases) {
    editor.invokes.clear();
    if (c.withArgs) {
      CallMember(target, "Member", {Arg::Int(1)}, c.result);
    } else {
      CallMember(target, "Member", {}, c.result);
    }
    const test_support::InvokeRecord& call = OnlyInvoke();
    EXPECT_EQ(call.flags, c.flags) << c.what;
    EXPECT_EQ(call.wantsResult, c.result != nullptr) << c.what;
    EXPECT_EQ(call.args.size(), c.withArgs ? 1u : 0u) << c.what;
  }
}

// DISPPARAMS takes its arguments last to first, so argument k of these five, counted from 0, lands
// in slot 4 - k: the text in 4, the 7 in 3, `sector` in 2, `surface` in 1 and the object in 0.
TEST_F(LateBoundCall, ArgumentsArriveReversedWithTheirKinds) {
  std::int32_t sector = 4;
  std::int32_t surface = 5;
  FakeDispatch other;
  const Variant object = Hold(other);
  const Variant text = Text("abc");
  ULONG refsDuringCall = 0;
  editor.onInvoke = [&](DISPPARAMS& params, VARIANT*, EXCEPINFO&) {
    *params.rgvarg[2].plVal = 40;  // the editor writes into the by-reference integers
    *params.rgvarg[1].plVal = 50;
    // Read while the call is running: a reference added before the invoke and dropped after it
    // would not show in the count taken later.
    refsDuringCall = other.refs;
  };
  CallMember(target, "Member",
             {Arg::Value(text), Arg::Int(7), Arg::IntRef(sector), Arg::IntRef(surface),
              Arg::Value(object)},
             nullptr);

  const test_support::InvokeRecord& call = OnlyInvoke();
  ASSERT_EQ(call.args.size(), 5u);
  EXPECT_EQ(call.args[4].vt, VT_BSTR);  // handed over as it is, not as VT_VARIANT
  // The same pointer, not just equal text: the slot is a bitwise copy of the Variant, which keeps
  // ownership of the string.
  EXPECT_EQ(call.args[4].bstrVal, text.Raw().bstrVal);
  EXPECT_EQ(call.args[3].vt, VT_I4);
  EXPECT_EQ(call.args[3].lVal, 7);
  EXPECT_EQ(call.args[2].vt, VT_I4 | VT_BYREF);
  // Compared as void pointers because plVal points to LONG, which need not be the same type as
  // std::int32_t.
  EXPECT_EQ(static_cast<void*>(call.args[2].plVal), static_cast<void*>(&sector));
  EXPECT_EQ(call.args[1].vt, VT_I4 | VT_BYREF);
  EXPECT_EQ(static_cast<void*>(call.args[1].plVal), static_cast<void*>(&surface));
  EXPECT_EQ(call.args[0].vt, VT_DISPATCH);
  EXPECT_EQ(call.args[0].pdispVal, static_cast<IDispatch*>(&other));
  EXPECT_TRUE(call.named.empty());
  EXPECT_EQ(refsDuringCall, 2u);  // no reference added for the call
  EXPECT_EQ(other.refs, 2u);
  EXPECT_EQ(sector, 40);
  EXPECT_EQ(surface, 50);
}

// The argument slots are the stack's: an integer, by value or by reference, arrives with every
// byte zero but its type and its value, whatever an earlier call left there, and a Variant by
// value arrives as it is, byte for byte. A call names no argument and sends no array of names,
// even after a property write that sent one.
TEST_F(LateBoundCall, ArgumentsArriveWithTheirOwnBytesAlone) {
  VARIANT ones;
  std::memset(&ones, 0xFF, sizeof ones);
  ones.vt = VT_CY;
  const Variant full = Own(ones);
  CallMember(target, "Member", {Arg::Value(full), Arg::Value(full)}, nullptr);
  PutMember(target, "Member", Arg::Value(full));
  std::int32_t variable = 0;
  CallMember(target, "Member", {Arg::Int(7), Arg::IntRef(variable)}, nullptr);

  ASSERT_EQ(editor.invokes.size(), 3u);
  EXPECT_TRUE(editor.invokes[2].namedNull);
  const std::vector<VARIANT>& before = editor.invokes[0].args;
  const std::vector<VARIANT>& after = editor.invokes[2].args;
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u);
  for (const VARIANT& arg : before) EXPECT_EQ(std::memcmp(&arg, &ones, sizeof ones), 0);
  const VARIANT byValue = test_support::raw::I4(7);
  VARIANT byReference = test_support::raw::Make(VT_I4 | VT_BYREF);
  byReference.plVal = reinterpret_cast<LONG*>(&variable);
  EXPECT_EQ(std::memcmp(&after[1], &byValue, sizeof byValue), 0);
  EXPECT_EQ(std::memcmp(&after[0], &byReference, sizeof byReference), 0);
}

// Covers both sides of the limit: 64 arguments fill the slot array exactly, and 65 are refused
// before the name is looked up.
TEST_F(LateBoundCall, UpToSixtyFourArgumentsArriveInOrder) {
  const auto check = [&](std::size_t count) {
    SCOPED_TRACE(count);
    // A failed ASSERT leaves only this lambda, not the test.
    ASSERT_EQ(editor.invokes.size(), 1u);
    const std::vector<VARIANT>& args = editor.invokes[0].args;
    ASSERT_EQ(args.size(), count);
    for (std::size_t k = 0; k < count; ++k) {  // the first argument in the last slot
      EXPECT_EQ(args[count - 1 - k].vt, VT_I4);
      EXPECT_EQ(args[count - 1 - k].lVal, static_cast<LONG>(k));
    }
    // Emptied here so that the next check again finds a single call.
    editor.invokes.clear();
  };
  CallWithIntegers(target, std::make_index_sequence<4>());
  check(4);
  CallWithIntegers(target, std::make_index_sequence<5>());
  check(5);
  CallWithIntegers(target, std::make_index_sequence<64>());
  check(64);

  // The three calls above left their lookups behind; without this the emptiness check below would
  // fail.
  editor.lookups.clear();
  const AutomationFailure failure =
      FailureOf([&] { CallWithIntegers(target, std::make_index_sequence<65>()); });
  EXPECT_EQ(failure.Status(), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(std::string(failure.what()), SystemText(DISP_E_BADPARAMCOUNT));
  EXPECT_TRUE(editor.lookups.empty());  // the editor sees nothing of it
  EXPECT_TRUE(editor.invokes.empty());
}

TEST_F(LateBoundCall, ResultIsClearedBeforeInvokeAndTakesTheAnswer) {
  FakeDispatch previous;
  Variant result = Hold(previous);
  // Starts as something other than VT_EMPTY, so the check below also shows that the hook ran.
  VARTYPE typeAtInvoke = VT_NULL;
  ULONG previousRefsAtInvoke = 0;
  FakeDispatch next;
  editor.onInvoke = [&](DISPPARAMS&, VARIANT* out, EXCEPINFO&) {
    typeAtInvoke = out->vt;
    previousRefsAtInvoke = previous.refs;
    out->vt = VT_DISPATCH;
    out->pdispVal = &next;
    // The out value belongs to the caller, so the hook adds the reference that result.Clear()
    // later drops, bringing `next` back to 1.
    next.AddRef();
  };
  CallMember(target, "Member", {}, &result);
  EXPECT_EQ(typeAtInvoke, VT_EMPTY);
  EXPECT_EQ(previousRefsAtInvoke, 1u);  // let go before the editor hands out the next
  EXPECT_EQ(result.Type(), VT_DISPATCH);
  EXPECT_EQ(result.Raw().pdispVal, static_cast<IDispatch*>(&next));
  result.Clear();
  EXPECT_EQ(next.refs, 1u);
}

TEST_F(LateBoundCall, UnknownNameKeepsTheResult) {
  Variant result = Variant::FromInteger(5);
  const AutomationFailure failure =
      FailureOf([&] { CallMember(target, "Bogus%s%n", {Arg::Int(1)}, &result); });
  EXPECT_STREQ(failure.what(), "Method 'Bogus%s%n' not supported by automation object");
  EXPECT_EQ(failure.Status(), DISP_E_UNKNOWNNAME);
  EXPECT_TRUE(editor.invokes.empty());
  EXPECT_EQ(result.Type(), VT_I4);
  EXPECT_EQ(ToInteger(result), 5);
}

// A failed lookup other than DISP_E_UNKNOWNNAME is reported with the system's text and its own
// status, and it too leaves the result alone.
TEST_F(LateBoundCall, FailedLookupCarriesItsStatus) {
  editor.lookupStatus = E_OUTOFMEMORY;
  Variant result = Variant::FromInteger(5);
  const AutomationFailure failure = FailureOf([&] { CallMember(target, "Member", {}, &result); });
  EXPECT_EQ(failure.Status(), E_OUTOFMEMORY);
  EXPECT_EQ(failure.what(), SystemText(E_OUTOFMEMORY));
  EXPECT_EQ(ToInteger(result), 5);
  EXPECT_TRUE(editor.invokes.empty());

  editor.lookupStatus = S_FALSE;  // a success code is a found name
  // Lookup and invoke judge a status differently: the lookup fails on negative codes only, whereas
  // an invoke fails on anything but S_OK, S_FALSE included.
  CallMember(target, "Member", {}, &result);
  EXPECT_EQ(editor.invokes.size(), 1u);
}

// S_FALSE and 2 are success codes by sign and still count as failures here. The result ends up
// empty because it was cleared before the invoke.
TEST_F(LateBoundCall, EveryStatusButOkFailsAndEmptiesTheResult) {
  const HRESULT statuses[] = {E_FAIL, DISP_E_MEMBERNOTFOUND, S_FALSE, 2};
  for (HRESULT status : statuses) {
    editor.invokeStatus = status;
    Variant result = Variant::FromInteger(5);
    const AutomationFailure failure = FailureOf([&] { CallMember(target, "Member", {}, &result); });
    EXPECT_EQ(failure.Status(), status);
    EXPECT_EQ(failure.what(), SystemText(status));
    EXPECT_TRUE(result.Type() == VT_EMPTY);
  }
}

// An editor that answers with a value by reference whose pointer is null: every operation of
// the program on it fails with its own failure, and letting go of it touches nothing. (Copying
// it is left to the platform's VariantCopyInd, which under Windows reads through the pointer, so
// that row runs off Windows only.)
TEST_F(LateBoundCall, AnswerByReferenceToNothingFailsEveryOperation) {
  static VARIANT nowhereInside = test_support::raw::ByReference(VT_I4, nullptr);
  struct Case {
    const char* what;
    VARTYPE vt;
    void* pointer;
  };
  const Case cases[] = {
      {"I2", VT_I2 | VT_BYREF, nullptr},
      {"I4", VT_I4 | VT_BYREF, nullptr},
      {"UI1", VT_UI1 | VT_BYREF, nullptr},
      {"R4", VT_R4 | VT_BYREF, nullptr},
      {"R8", VT_R8 | VT_BYREF, nullptr},
      {"CY", VT_CY | VT_BYREF, nullptr},
      {"DATE", VT_DATE | VT_BYREF, nullptr},
      {"BOOL", VT_BOOL | VT_BYREF, nullptr},
      {"BSTR", VT_BSTR | VT_BYREF, nullptr},
      {"DECIMAL", VT_DECIMAL | VT_BYREF, nullptr},
      {"VARIANT", VT_VARIANT | VT_BYREF, nullptr},
      {"VARIANT holding an I4 reference to nothing", VT_VARIANT | VT_BYREF, &nowhereInside},
  };
  const auto failureOf = [](auto&& operation) -> std::string {
    try {
      operation();
    } catch (const VariantFailure& failure) {
      return failure.what();
    }
    return "(no failure)";
  };
  const Variant one = Variant::FromInteger(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor.onInvoke = [&c](DISPPARAMS&, VARIANT* out, EXCEPINFO&) {
      out->vt = c.vt;
      out->byref = c.pointer;
    };
    Variant answer;
    CallMember(target, "Member", {}, &answer);
    ASSERT_EQ(answer.Type(), c.vt);
    EXPECT_EQ(failureOf([&] { ToInteger(answer); }), kInvalidConversion);
    EXPECT_EQ(failureOf([&] { ToReal(answer); }), kInvalidConversion);
    EXPECT_EQ(failureOf([&] { Add(answer, one); }), kInvalidOperation);
    EXPECT_EQ(failureOf([&] { Subtract(one, answer); }), kInvalidOperation);
    EXPECT_EQ(failureOf([&] { Remainder(answer, one); }), kInvalidOperation);
    EXPECT_EQ(failureOf([&] { Compare(one, answer); }), kInvalidOperation);
#ifndef _WIN32
    EXPECT_EQ(failureOf([&] { const Variant copy = answer; }), kInvalidOperation);
#endif
  }
}

TEST_F(LateBoundCall, StatusWithoutSystemText) {
  editor.invokeStatus = static_cast<HRESULT>(0x8BADF00Du);
  const AutomationFailure failure = FailureOf([&] { CallMember(target, "Member", {}, nullptr); });
  EXPECT_STREQ(failure.what(), "OLE error 8badf00d");
}

TEST_F(LateBoundCall, ExceptionTextIsTheEditorsTrimmed) {
  struct Case {
    const char* description;  // null for none
    std::string expected;
    std::string described;  // what the origin says the editor described: none for the system's
  };
  const Case cases[] = {
      {"No such surface", "No such surface", "No such surface"},
      {"Object was released.\r\n", "Object was released", "Object was released"},
      {"Version 0.8 required... \t", "Version 0.8 required", "Version 0.8 required"},
      {"Inner. Stops stay", "Inner. Stops stay", "Inner. Stops stay"},
      {" . \r\n.", SystemText(E_INVALIDARG), ""},
      {"", SystemText(E_INVALIDARG), ""},
      {nullptr, SystemText(E_INVALIDARG), ""},
  };
  editor.invokeStatus = DISP_E_EXCEPTION;
  for (const Case& c : cases) {
    editor.onInvoke = [&](DISPPARAMS&, VARIANT*, EXCEPINFO& info) {
      // All three texts are set; the caller frees them on every path.
      info.bstrSource = NewText("JED");
      info.bstrDescription = c.description != nullptr ? NewText(c.description) : nullptr;
      info.bstrHelpFile = NewText("jed.hlp");
      info.dwHelpContext = 4711;
      info.wCode = 1001;  // ignored
      info.scode = E_INVALIDARG;
    };
    const AutomationFailure failure = FailureOf([&] { CallMember(target, "Member", {}, nullptr); });
    EXPECT_EQ(failure.what(), c.expected) << (c.description ? c.description : "(none)");
    EXPECT_EQ(failure.Status(), E_INVALIDARG);
    // The rest of the exception goes with the failure.
    EXPECT_EQ(failure.Origin().source, "JED");
    EXPECT_EQ(failure.Origin().description, c.described);
    EXPECT_EQ(failure.Origin().helpFile, "jed.hlp");
    EXPECT_EQ(failure.Origin().helpContext, 4711u);
  }
  // Without a source or help file, and for any other failed call, they are empty.
  editor.onInvoke = [](DISPPARAMS&, VARIANT*, EXCEPINFO& info) { info.scode = E_FAIL; };
  AutomationFailure failure = FailureOf([&] { CallMember(target, "Member", {}, nullptr); });
  EXPECT_EQ(failure.Origin().source, "");
  EXPECT_EQ(failure.Origin().helpFile, "");
  EXPECT_EQ(failure.Origin().helpContext, 0u);
  editor.invokeStatus = DISP_E_MEMBERNOTFOUND;
  failure = FailureOf([&] { CallMember(target, "Member", {}, nullptr); });
  EXPECT_EQ(failure.Status(), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(failure.Origin().source, "");
  EXPECT_EQ(failure.Origin().helpFile, "");
  EXPECT_EQ(failure.Origin().helpContext, 0u);
}

// The editor's texts go with the failure as UTF-8, every character kept, whatever the ANSI code
// page lacks; the failure's own text is the description in the ANSI code page ("?" for what it
// lacks, on Windows).
TEST_F(LateBoundCall, ExceptionOriginKeepsEveryCharacter) {
  const OLECHAR japan[] = {0x65E5, 0x672C, '.'};  // "Japan" and a full stop
  const OLECHAR file[] = {'c', ':', '\\', 0x00E9};
  editor.invokeStatus = DISP_E_EXCEPTION;
  editor.onInvoke = [&](DISPPARAMS&, VARIANT*, EXCEPINFO& info) {
    info.bstrSource = SysAllocStringLen(japan, 3);
    info.bstrDescription = SysAllocStringLen(japan, 3);
    info.bstrHelpFile = SysAllocStringLen(file, 4);
    info.scode = E_FAIL;
  };
  const AutomationFailure failure = FailureOf([&] { CallMember(target, "Member", {}, nullptr); });
  EXPECT_EQ(failure.Origin().source, "\xE6\x97\xA5\xE6\x9C\xAC.");
  EXPECT_EQ(failure.Origin().description, "\xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(failure.Origin().helpFile, "c:\\\xC3\xA9");
  EXPECT_EQ(failure.what(), Narrow(japan, 2));
}

// Every failure of a call names the member as it was sent and what it was called on: the
// target Variant and the interface it held (none, for a target without an object). Only an
// exception that the editor raised counts as the editor's.
TEST_F(LateBoundCall, FailureNamesTheCallAndItsTarget) {
  editor.members["GetSurface"] = kMember;
  const Variant empty;
  IDispatch* const object = &editor;
  struct Case {
    const char* what;
    const Variant* on;
    HRESULT lookupStatus;
    HRESULT invokeStatus;
    bool put;
    const char* name;
    bool editorException;
  };
  const Case cases[] = {
      {"no object", &empty, S_OK, S_OK, false, "GetSurface", false},
      {"no object, write", &empty, S_OK, S_OK, true, "surfflags", false},
      {"unknown name", &target, S_OK, S_OK, false, "NormalX", false},
      {"failed lookup", &target, E_OUTOFMEMORY, S_OK, false, "GetSurface", false},
      {"failed invoke", &target, S_OK, E_FAIL, false, "GetSurface", false},
      {"failed write", &target, S_OK, DISP_E_TYPEMISMATCH, true, "GetSurface", false},
      {"exception", &target, S_OK, DISP_E_EXCEPTION, false, "GetSurface", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor.lookupStatus = c.lookupStatus;
    editor.invokeStatus = c.invokeStatus;
    const AutomationFailure failure = FailureOf([&] {
      if (c.put) {
        PutMember(*c.on, c.name, Arg::Int(1));
      } else {
        CallMember(*c.on, c.name, {Arg::Int(2)}, nullptr);
      }
    });
    EXPECT_EQ(failure.Site().member, c.name);
    EXPECT_EQ(failure.Site().target, static_cast<const void*>(c.on));
    EXPECT_EQ(failure.Site().object, c.on == &target ? static_cast<const void*>(object) : nullptr);
    EXPECT_EQ(failure.IsEditorException(), c.editorException);
  }
  // The creation of an object is no call on one.
  const AutomationFailure created = FailureOf([] { CreateAutomationObject("Gradix.None"); });
  EXPECT_EQ(created.Site().member, "");
  EXPECT_EQ(created.Site().target, nullptr);
  EXPECT_FALSE(created.IsEditorException());
}

TEST_F(LateBoundCall, PutMemberWritesOneNamedValue) {
  std::int32_t saved = 3;
  FakeDispatch other;
  const Variant object = Hold(other);
  IDispatch* pointer = &other;
  const Variant objectByRef = ByReference(VT_DISPATCH, &pointer);
  const Variant flags = Variant::FromInteger(0x41);
  struct Case {
    const char* what;
    Arg value;
    VARTYPE type;
    WORD expected;
  };
  const Case cases[] = {
      {"integer", Arg::Int(1), VT_I4, DISPATCH_PROPERTYPUT},
      {"integer by reference", Arg::IntRef(saved), VT_I4 | VT_BYREF, DISPATCH_PROPERTYPUT},
      {"integer Variant", Arg::Value(flags), VT_I4, DISPATCH_PROPERTYPUT},
      {"object", Arg::Value(object), VT_DISPATCH, DISPATCH_PROPERTYPUTREF},
      {"object by reference", Arg::Value(objectByRef), VT_DISPATCH | VT_BYREF,
       DISPATCH_PROPERTYPUTREF},
  };
  for (const Case& c : cases) {
    editor.invokes.clear();
    PutMember(target, "Member", c.value);
    const test_support::InvokeRecord& call = OnlyInvoke();
    EXPECT_EQ(call.id, kMember) << c.what;
    EXPECT_EQ(call.flags, c.expected) << c.what;
    EXPECT_FALSE(call.wantsResult) << c.what;
    ASSERT_EQ(call.args.size(), 1u) << c.what;
    EXPECT_EQ(call.args[0].vt, c.type) << c.what;
    EXPECT_EQ(call.named, std::vector<DISPID>{DISPID_PROPERTYPUT}) << c.what;
    EXPECT_EQ(call.lcid, 0u);
    EXPECT_TRUE(call.nullArgErr);
  }
  EXPECT_EQ(other.refs, 2u);

  editor.invokeStatus = S_FALSE;
  EXPECT_EQ(FailureOf([&] { PutMember(target, "Member", Arg::Int(1)); }).Status(), S_FALSE);
  EXPECT_STREQ(FailureOf([&] { PutMember(target, "Nope", Arg::Int(1)); }).what(),
               "Method 'Nope' not supported by automation object");
}

// The 200 letters do not fit the 128-unit buffer, so the conversion fails and an empty ProgID is
// looked up instead. The test asks only for some failing status and the text that belongs to it.
TEST(CreateAutomationObject, RefusesUnknownAndOverlongProgIds) {
  for (const std::string& progId : {std::string("Gradix.NoSuchClass"), std::string(200, 'J')}) {
    const AutomationFailure failure = FailureOf([&] { CreateAutomationObject(progId.c_str()); });
    EXPECT_LT(failure.Status(), 0);
    EXPECT_EQ(failure.what(), SystemText(failure.Status()));
  }
}

#ifndef _WIN32
// Off Windows the class registry is the portable layer's table, so creation can be watched.
class Factory final : public IClassFactory {
 public:
  explicit Factory(FakeDispatch& object) : object_(object) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts: the factory is a member of the fixture, so references do not decide how long it
  // lives.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    // Noted for the test: creation has to ask for IUnknown without an outer object and query for
    // IDispatch afterwards.
    askedForUnknown = outer == nullptr && IsEqualIID(riid, IID_IUnknown);
    *out = static_cast<IUnknown*>(&object_);
    // The reference handed to the caller, which has to be released once IDispatch has been
    // queried.
    object_.AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
  bool askedForUnknown = false;

 private:
  FakeDispatch& object_;
};

class Creation : public ::testing::Test {
 protected:
  static constexpr CLSID kClsid = {0x6a3d1e20, 0x1b2c, 0x4d5e, {1, 2, 3, 4, 5, 6, 7, 8}};
  static constexpr CLSID kOtherClsid = {0x6a3d1e21, 0x1b2c, 0x4d5e, {1, 2, 3, 4, 5, 6, 7, 8}};

  // A class registered again replaces its entry: a second ProgID that is to stand beside the
  // first takes the other class id.
  void Register(const std::string& progId, const CLSID& clsid = kClsid) {
    std::u16string wide(progId.begin(), progId.end());
    ASSERT_EQ(PortableRegisterClass(wide.c_str(), clsid, &factory), S_OK);
  }
  void SetUp() override { ASSERT_GE(OleInitialize(nullptr), 0); }
  void TearDown() override {
    PortableUnregisterClass(kClsid);
    PortableUnregisterClass(kOtherClsid);
    OleUninitialize();
  }

  // Declared before `factory`, which keeps a reference to it.
  FakeDispatch object;
  Factory factory{object};
};

TEST_F(Creation, GivesTheObjectsDispatchAndReleasesTheUnknown) {
  Register("Gradix.Test");
  {
    const Variant created = CreateAutomationObject("Gradix.Test");
    EXPECT_TRUE(factory.askedForUnknown);
    EXPECT_EQ(created.Type(), VT_DISPATCH);
    EXPECT_EQ(created.Raw().pdispVal, static_cast<IDispatch*>(&object));
    // Nothing beside the reference: the Variant may be handed to the editor as it is.
    EXPECT_EQ(created.Raw().wReserved1 | created.Raw().wReserved2 | created.Raw().wReserved3, 0);
    EXPECT_EQ(object.refs, 2u);  // ours and the Variant's
  }
  EXPECT_EQ(object.refs, 1u);
}

// The failure is raised after the IUnknown has gone out of scope, so the count is back at 1
// although no Variant was ever made.
TEST_F(Creation, RefusedDispatchReleasesTheUnknown) {
  Register("Gradix.Test");
  object.refuseDispatch = true;
  const AutomationFailure failure = FailureOf([] { CreateAutomationObject("Gradix.Test"); });
  EXPECT_EQ(failure.Status(), E_NOINTERFACE);
  EXPECT_EQ(object.refs, 1u);
}

TEST_F(Creation, ProgIdOf127CharactersIsTheLongest) {
  Register(std::string(127, 'p'));
  EXPECT_EQ(CreateAutomationObject(std::string(127, 'p').c_str()).Type(), VT_DISPATCH);
  Register(std::string(128, 'q'));
  Register("q", kOtherClsid);  // a longer one is refused whole, not taken for what it begins with
  EXPECT_EQ(FailureOf([] { CreateAutomationObject(std::string(128, 'q').c_str()); }).Status(),
            CO_E_CLASSSTRING);
  EXPECT_EQ(object.refs, 1u);
}
#endif

}  // namespace
}  // namespace host
