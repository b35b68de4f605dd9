// The editor driven through IDispatch as Gradix drives it, checked through the log it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <filesystem>
#endif

#include "jedsim.h"
#include "objects.h"
#include "support/scratch_path.h"
#include "text.h"

namespace jedsim {
namespace {

VARIANT Int(std::int32_t v) {
  VARIANT out;
  out.vt = VT_I4;
  out.lVal = v;
  return out;
}
VARIANT Object(IDispatch* object) {
  VARIANT out;
  out.vt = VT_DISPATCH;
  out.pdispVal = object;
  return out;
}
VARIANT IntRef(std::int32_t& v) {
  VARIANT out;
  out.vt = VT_BYREF | VT_I4;
  out.plVal = reinterpret_cast<LONG*>(&v);
  return out;
}

class EditorTest : public ::testing::Test {
 protected:
  void TearDown() override {
    std::remove(logPath.c_str());
    EXPECT_EQ(LiveObjects(), 0);
  }

  // A new application object serving `scenario`, logging to a fresh file.
  IDispatch* Open(const std::string& scenario) {
    IDispatch* app = nullptr;
    // EXPECT is needed here because ASSERT returns without a value, which a function with a result
    // can't do.
    EXPECT_EQ(CreateApplicationFromText(scenario, "t.level", logPath.c_str(), IID_IDispatch,
                                        reinterpret_cast<void**>(&app)),
              S_OK);
    return app;
  }

  // Looks `name` up and invokes it; arguments in call order. The result, if asked for, is
  // left in *result for the caller to clear; *argError, if given, receives puArgErr.
  HRESULT Call(IDispatch* target, const char* name, WORD flags, std::vector<VARIANT> args = {},
               VARIANT* result = nullptr, EXCEPINFO* excep = nullptr, UINT* argError = nullptr) {
    OleString wide = Ole(name);
    LPOLESTR names[] = {wide.data()};
    DISPID id = 0;
    HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    return InvokeId(target, id, flags, std::move(args), result, excep, argError);
  }

  HRESULT InvokeId(IDispatch* target, DISPID id, WORD flags, std::vector<VARIANT> args,
                   VARIANT* result, EXCEPINFO* excep = nullptr, UINT* argError = nullptr) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                      static_cast<UINT>(reversed.size()),
                      flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    if (result != nullptr) VariantInit(result);
    EXCEPINFO local{};
    UINT argErr = 0;
    const HRESULT hr = target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result,
                                      excep != nullptr ? excep : &local,
                                      argError != nullptr ? argError : &argErr);
    if (excep == nullptr) {
      SysFreeString(local.bstrDescription);
      SysFreeString(local.bstrSource);
    }
    return hr;
  }

  // Calls a member that answers an object and gives the object.
  IDispatch* Fetch(IDispatch* target, const char* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    EXPECT_EQ(Call(target, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args), &result),
              S_OK);
    EXPECT_EQ(result.vt, VT_DISPATCH);
    // The result isn't cleared, because its reference passes to the caller, who must Release it.
    return result.vt == VT_DISPATCH ? result.pdispVal : nullptr;
  }

  // Reads a member and gives its value the way the log writes it, such as `I4:4`, or `failed` for
  // a failing status. The caller gets text only and has no reference to release.
  std::string Get(IDispatch* target, const char* name) {
    VARIANT result;
    std::string out;
    const HRESULT hr = Call(target, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result);
    if (FAILED(hr)) return "failed";
    Value v;
    if (result.vt == VT_DISPATCH) {
      // The name must be taken before VariantClear drops the result's reference, which may be the
      // last one.
      out = "DISPATCH:" + Object::FromDispatch(result.pdispVal)->Name();
    } else if (ValueFromVariant(result, v)) {
      out = FormatValue(v);
    }
    VariantClear(&result);
    return out;
  }

  std::vector<std::string> LogLines() {
    // Opening the file anew each time shows it as it stands now, even while the editor has it
    // open. Binary mode leaves the line ends as they were written.
    std::ifstream in(logPath, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Whether the log holds `line`, exactly.
  bool Logged(const std::string& line) {
    const std::vector<std::string> lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::string logPath = test_support::ScratchPath("jedsim_objects_test", ".log");
};

// The two flags together are 1 | 2, hence the 3 in the expected `invoke` lines.
constexpr WORD kGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

// Compares one whole session line by line. A lookup logs the name as the client spelled it and an
// invoke logs the member's own name, so `normalZ` is followed by `NormalZ`. The map mode goes 3,
// 1, 3 and the flags go 4, 5; the two state lines at the end show the final values.
TEST_F(EditorTest, LogOfARunOverOneSurface) {
  IDispatch* app = Open("mapmode 3\nsector\nsurface 0 0 1 4\n");
  VARIANT result;
  ASSERT_EQ(Call(app, "Version", kGet, {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_R8);
  IDispatch* level = Fetch(app, "Level");
  ASSERT_EQ(Call(app, "MapMode", kGet, {}, &result), S_OK);
  ASSERT_EQ(Call(app, "MapMode", DISPATCH_PROPERTYPUT, {Int(1)}), S_OK);
  ASSERT_EQ(Call(app, "UpdateMap", DISPATCH_METHOD), S_OK);
  ASSERT_EQ(Call(level, "Nsectors", kGet, {}, &result), S_OK);
  IDispatch* sector = Fetch(level, "getsector", {Int(0)});
  ASSERT_EQ(Call(sector, "nsurfaces", kGet, {}, &result), S_OK);
  std::int32_t s = 0, i = 0;
  // Indices passed by reference are logged as `&I4:0`, while the by-value index of getsector above
  // is plain `I4:0`.
  IDispatch* surface = Fetch(level, "GetSurface", {IntRef(s), IntRef(i)});
  EXPECT_EQ(Get(surface, "NormalX"), "I4:0");
  EXPECT_EQ(Get(surface, "NormalY"), "I4:0");
  EXPECT_EQ(Get(surface, "normalZ"), "I4:1");
  EXPECT_EQ(Get(surface, "SurfFlags"), "I4:4");
  EXPECT_EQ(Get(surface, "surfflags"), "I4:4");
  ASSERT_EQ(Call(surface, "surfflags", DISPATCH_PROPERTYPUT, {Int(5)}), S_OK);
  // Calling the `release` member doesn't free the object: the `free` lines come only after the COM
  // Release calls below.
  ASSERT_EQ(Call(surface, "release", DISPATCH_METHOD), S_OK);
  std::int32_t saved = 3;
  // A property can be written through a reference too: the log shows `&I4:3`, and the value behind
  // it is what gets stored.
  ASSERT_EQ(Call(app, "MapMode", DISPATCH_PROPERTYPUT, {IntRef(saved)}), S_OK);
  ASSERT_EQ(Call(sector, "release", DISPATCH_METHOD), S_OK);
  ASSERT_EQ(Call(app, "release", DISPATCH_METHOD), S_OK);
  surface->Release();
  sector->Release();
  level->Release();
  // The application object goes last here, so no `held` line follows `end`.
  app->Release();

  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "create app",
                            "lookup app Version",
                            "invoke app Version 3 () result => R8:1",
                            "lookup app Level",
                            "invoke app Level 3 () result => DISPATCH:level",
                            "lookup app MapMode",
                            "invoke app MapMode 3 () result => I4:3",
                            "lookup app MapMode",
                            "invoke app MapMode 4 (I4:1) named=-3 noresult => ok",
                            "lookup app UpdateMap",
                            "invoke app UpdateMap 1 () noresult => ok",
                            "lookup level Nsectors",
                            "invoke level Nsectors 3 () result => I4:1",
                            "lookup level getsector",
                            "invoke level getsector 3 (I4:0) result => DISPATCH:sector0",
                            "lookup sector0 nsurfaces",
                            "invoke sector0 nsurfaces 3 () result => I4:1",
                            "lookup level GetSurface",
                            "invoke level GetSurface 3 (&I4:0, &I4:0) result => DISPATCH:surface0.0",
                            "lookup surface0.0 NormalX",
                            "invoke surface0.0 NormalX 3 () result => I4:0",
                            "lookup surface0.0 NormalY",
                            "invoke surface0.0 NormalY 3 () result => I4:0",
                            "lookup surface0.0 normalZ",
                            "invoke surface0.0 NormalZ 3 () result => I4:1",
                            "lookup surface0.0 SurfFlags",
                            "invoke surface0.0 SurfFlags 3 () result => I4:4",
                            "lookup surface0.0 surfflags",
                            "invoke surface0.0 SurfFlags 3 () result => I4:4",
                            "lookup surface0.0 surfflags",
                            "invoke surface0.0 SurfFlags 4 (I4:5) named=-3 noresult => ok",
                            "lookup surface0.0 release",
                            "invoke surface0.0 release 1 () noresult => ok",
                            "lookup app MapMode",
                            "invoke app MapMode 4 (&I4:3) named=-3 noresult => ok",
                            "lookup sector0 release",
                            "invoke sector0 release 1 () noresult => ok",
                            "lookup app release",
                            "invoke app release 1 () noresult => ok",
                            "free surface0.0",
                            "free sector0",
                            "free level",
                            "free app",
                            "end",
                            "mapmode I4:3",
                            "surface 0 0 flags I4:5",
                        }));
}

// A line is in the file as soon as it is written, so that a run that dies leaves every line up
// to that point: the log is read here while the file is still open, the state lines included.
TEST_F(EditorTest, EveryLineIsInTheFileAsSoonAsItIsWritten) {
  IDispatch* app = Open("sector\nsurface 0 0 1 4\n");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"create app"});
  IDispatch* level = Fetch(app, "Level");
  std::int32_t s = 0, i = 0;
  IDispatch* surface = Fetch(level, "GetSurface", {IntRef(s), IntRef(i)});
  // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
  // logged.
  ASSERT_FALSE(LogLines().empty());
  EXPECT_EQ(LogLines().back(),
            "invoke level GetSurface 3 (&I4:0, &I4:0) result => DISPATCH:surface0.0");
  level->Release();
  app->Release();  // the surface still holds the level, and with it the open log
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 6u);
  // The surface is the one object left, hence a single `held` line with its count of 1. The
  // scenario sets no map mode, and the state line gives I4:0.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()),
            (std::vector<std::string>{"free level", "free app", "end", "held surface0.0 1",
                                      "mapmode I4:0", "surface 0 0 flags I4:4"}));
  // This last reference also ends the World and the log it owns, before TearDown removes the file.
  surface->Release();
}

// With "logrefs", every Invoke, a failed one too, is logged after the references held on the
// object called as the call arrives; a name lookup is not.
TEST_F(EditorTest, LogsTheReferencesOfTheObjectCalledWhenTheScenarioAsks) {
  IDispatch* app = Open("logrefs\nsector\n");
  IDispatch* level = Fetch(app, "Level");
  VARIANT result;
  level->AddRef();
  ASSERT_EQ(Call(level, "Nsectors", kGet, {}, &result), S_OK);
  level->Release();
  ASSERT_EQ(Call(level, "Nsectors", kGet, {}, &result), S_OK);
  EXPECT_EQ(Call(level, "getsector", kGet, {Int(1)}, &result), DISP_E_EXCEPTION);
  level->Release();
  app->Release();
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "create app",
                            "lookup app Level",
                            "refs app 1",
                            "invoke app Level 3 () result => DISPATCH:level",
                            "lookup level Nsectors",
                            "refs level 2",
                            "invoke level Nsectors 3 () result => I4:1",
                            "lookup level Nsectors",
                            "refs level 1",
                            "invoke level Nsectors 3 () result => I4:1",
                            "lookup level getsector",
                            "refs level 1",
                            "invoke level getsector 3 (I4:1) result => fail 0x80020009",
                            "free level",
                            "free app",
                            "end",
                            "mapmode I4:0",
                        }));
  // Without a log there is nothing to write them to.
  IDispatch* unlogged = nullptr;
  ASSERT_EQ(CreateApplicationFromText("logrefs\n", "t.level", nullptr, IID_IDispatch,
                                      reinterpret_cast<void**>(&unlogged)),
            S_OK);
  EXPECT_EQ(Get(unlogged, "Version"), "R8:1");
  unlogged->Release();
}

TEST_F(EditorTest, OneObjectPerIndexWhileHeldAndHeldCountsAtTheEnd) {
  IDispatch* app = Open("sector\nsurface 0 0 1 4\nsurface 1 0 0 5\nsector\nsector\n");
  IDispatch* level = Fetch(app, "Level");
  IDispatch* again = Fetch(app, "level");
  EXPECT_EQ(level, again);
  again->Release();
  // A call that wants no result makes no object, so none is freed either.
  std::int32_t s0 = 0, i0 = 0;
  EXPECT_EQ(Call(level, "getsector", kGet, {Int(1)}), S_OK);
  EXPECT_EQ(Call(level, "GetSurface", kGet, {IntRef(s0), IntRef(i0)}), S_OK);
  EXPECT_TRUE(Logged("invoke level getsector 3 (I4:1) noresult => ok"));
  EXPECT_FALSE(Logged("free sector1"));
  EXPECT_FALSE(Logged("free surface0.0"));
  IDispatch* sector = Fetch(level, "getsector", {Int(2)});
  IDispatch* same = Fetch(level, "getsector", {Int(2)});
  EXPECT_EQ(sector, same);
  same->Release();
  std::int32_t s = 0, i = 1;
  IDispatch* surface = Fetch(level, "GetSurface", {IntRef(s), IntRef(i)});
  const long live = LiveObjects();
  surface->Release();  // freed: a later fetch is a new object
  EXPECT_EQ(LiveObjects(), live - 1);
  surface = Fetch(level, "GetSurface", {IntRef(s), IntRef(i)});
  EXPECT_EQ(LiveObjects(), live);
  surface->AddRef();

  app->Release();  // the level stays alive for what the client still holds
  EXPECT_EQ(Get(surface, "NormalX"), "I4:1");
  ASSERT_EQ(Call(surface, "SurfFlags", DISPATCH_PROPERTYPUT, {Int(4)}), S_OK);
  surface->Release();
  surface->Release();
  sector->Release();
  level->Release();

  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 15u);
  const std::vector<std::string> tail(lines.end() - 15, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "free app",
                      "end",
                      "held level 1",
                      "held sector2 1",
                      "held surface0.1 2",
                      "mapmode I4:0",
                      "surface 0 0 flags I4:4",
                      "surface 0 1 flags I4:5",
                      "lookup surface0.1 NormalX",
                      "invoke surface0.1 NormalX 3 () result => I4:1",
                      "lookup surface0.1 SurfFlags",
                      "invoke surface0.1 SurfFlags 4 (I4:4) named=-3 noresult => ok",
                      "free surface0.1",
                      "free sector2",
                      "free level",
                  }));
}

// An object that is freed takes only its own entry out of the tables: the objects of other
// kinds that share its index are still held, and listed at the end.
TEST_F(EditorTest, FreeingAnObjectForgetsOnlyItsOwn) {
  IDispatch* app = Open("version DISPATCH\nsector\nsector\nsurface 0 0 1 4\n");
  IDispatch* level = Fetch(app, "Level");
  IDispatch* sector = Fetch(level, "getsector", {Int(0)});
  IDispatch* dummy = Fetch(app, "Version");
  std::int32_t s = 1, i = 0;
  Fetch(level, "GetSurface", {IntRef(s), IntRef(i)})->Release();  // surface1.0, of sector 1
  level->Release();  // the level, whose sector and surface are 0
  app->Release();
  EXPECT_TRUE(Logged("held sector0 1"));
  EXPECT_TRUE(Logged("held dummy1 1"));
  dummy->Release();
  sector->Release();
}

TEST_F(EditorTest, FailuresAnswerAsTheScenarioSays) {
  IDispatch* app = Open(
      "sector\nsurface 0 0 1 4\n"
      "select 0 0\nselect 5 0\nselected 3\n"
      "fail app UpdateMap exception Map is busy\n"
      "fail * nsectors status 0x00000001\n"
      "fail level GetSurface unknown\n"
      "failat 3 status 0x8000FFFF\n");
  struct Case {
    IDispatch* target;
    const char* member;
    std::vector<VARIANT> args;
    HRESULT status;
    const char* description;  // with DISP_E_EXCEPTION
  };
  IDispatch* level = Fetch(app, "Level");                             // invoke 1
  EXPECT_EQ(Call(app, "Version", kGet, {}, nullptr), S_OK);            // invoke 2
  EXPECT_EQ(Call(app, "Version", kGet, {}, nullptr), E_UNEXPECTED);    // invoke 3
  std::int32_t s = 0, i = 0;
  const Case cases[] = {
      {app, "UpdateMap", {}, DISP_E_EXCEPTION, "Map is busy"},
      {level, "Nsectors", {}, S_FALSE, nullptr},
      {level, "GetSurface", {IntRef(s), IntRef(i)}, DISP_E_UNKNOWNNAME, nullptr},
      {level, "getsector", {Int(1)}, DISP_E_EXCEPTION, "No such sector"},
      {level, "getsector", {Int(-1)}, DISP_E_EXCEPTION, "No such sector"},
      {app, "GetSelectedSF", {Int(1), IntRef(s), IntRef(i)}, S_OK, nullptr},
      {app, "GetSelectedSF", {Int(2), IntRef(s), IntRef(i)}, DISP_E_EXCEPTION, "No such selection"},
      {app, "GetSelectedSF", {Int(0), Int(0), IntRef(i)}, DISP_E_TYPEMISMATCH, nullptr},
      {app, "Version", {Int(1)}, DISP_E_BADPARAMCOUNT, nullptr},
      {app, "Nothing", {}, DISP_E_UNKNOWNNAME, nullptr},
      // A name matches whole: no proper prefix, in any letter case, nor the empty name, nor a
      // member's name with more after it or another first letter.
      {app, "vERSIO", {}, DISP_E_UNKNOWNNAME, nullptr},
      {level, "getsecto", {Int(0)}, DISP_E_UNKNOWNNAME, nullptr},
      {app, "", {}, DISP_E_UNKNOWNNAME, nullptr},
      {app, "VersionX", {}, DISP_E_UNKNOWNNAME, nullptr},
      {app, "Wersion", {}, DISP_E_UNKNOWNNAME, nullptr},
      {app, "release", {}, S_OK, nullptr},
      {app, "Version", {}, DISP_E_EXCEPTION, "Object was released"},
  };
  for (const Case& c : cases) {
    // An exception is written into the whole EXCEPINFO, whatever the caller left there.
    EXCEPINFO excep;
    std::memset(&excep, 0xFF, sizeof excep);
    VARIANT result;
    EXPECT_EQ(Call(c.target, c.member, kGet, c.args, &result, &excep), c.status) << c.member;
    if (c.description != nullptr) {
      ASSERT_NE(excep.bstrDescription, nullptr);
      EXPECT_EQ(OleString(excep.bstrDescription), Ole(c.description));
      EXPECT_EQ(excep.scode, E_FAIL);
      ASSERT_NE(excep.bstrSource, nullptr);
      EXPECT_EQ(OleString(excep.bstrSource), Ole("jedsim"));
      EXPECT_EQ(excep.bstrHelpFile, nullptr);
      EXPECT_EQ(excep.dwHelpContext, 0u);
      EXPECT_EQ(excep.wCode, 0);
      EXPECT_EQ(excep.pfnDeferredFillIn, nullptr);
      SysFreeString(excep.bstrDescription);
      SysFreeString(excep.bstrSource);
    }
    VariantClear(&result);
  }
  EXPECT_EQ(s, 5) << "the selection wrote its sector";
  VARIANT result;
  EXPECT_EQ(InvokeId(app, 99, kGet, {}, &result), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(InvokeId(app, DISPID_VALUE, kGet, {}, &result), DISP_E_MEMBERNOTFOUND);
  level->Release();
  app->Release();

  EXPECT_TRUE(Logged("invoke app Version 3 () noresult => fail 0x8000FFFF"));
  EXPECT_TRUE(Logged("invoke app UpdateMap 3 () result => fail 0x80020009"));
  EXPECT_TRUE(Logged("invoke level Nsectors 3 () result => fail 0x00000001"));
  EXPECT_TRUE(Logged("lookup level GetSurface unknown"));
  EXPECT_TRUE(Logged("lookup app Nothing unknown"));
  EXPECT_TRUE(Logged("lookup app vERSIO unknown"));
  EXPECT_TRUE(Logged("lookup app  unknown"));
  EXPECT_TRUE(Logged("invoke app GetSelectedSF 3 (I4:1, &I4:0, &I4:0) result => ok"));
  EXPECT_TRUE(Logged("invoke app #99 3 () result => fail 0x80020003"));
  EXPECT_TRUE(Logged("invoke app #0 3 () result => fail 0x80020003"));
}

// Every exception of the editor's names the scenario's source: the scripted ones and its own.
TEST_F(EditorTest, ExceptionsNameTheScenariosSource) {
  IDispatch* app = Open("source Jed \xE6\x97\xA5\nfail app UpdateMap exception busy\n");
  for (const char* member : {"UpdateMap", "release", "Version"}) {
    EXCEPINFO excep{};
    VARIANT result;
    const HRESULT hr = Call(app, member, kGet, {}, &result, &excep);
    EXPECT_EQ(hr, std::string(member) == "release" ? S_OK : DISP_E_EXCEPTION) << member;
    if (hr == DISP_E_EXCEPTION) {
      ASSERT_NE(excep.bstrSource, nullptr);
      EXPECT_EQ(OleString(excep.bstrSource), Ole("Jed \xE6\x97\xA5")) << member;
    }
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    VariantClear(&result);
  }
  app->Release();
}

// A write reaches a property only, and only as the one named argument DISPID_PROPERTYPUT, the
// first element of rgvarg; a refused write stores nothing, and one to "release" releases nothing.
TEST_F(EditorTest, WritesReachOnlyPropertiesAsTheNamedValue) {
  IDispatch* app = Open("sector\nsurface 0 0 1 4\n");
  IDispatch* level = Fetch(app, "Level");
  std::int32_t s = 0, i = 0;
  IDispatch* surface = Fetch(level, "GetSurface", {IntRef(s), IntRef(i)});
  constexpr DISPID kPut = DISPID_PROPERTYPUT;
  constexpr WORD kWrite = DISPATCH_PROPERTYPUT;
  const struct {
    IDispatch* target;
    const char* member;
    WORD flags;
    std::vector<VARIANT> rgvarg;  // as sent: the named arguments first
    std::vector<DISPID> named;
    HRESULT status;
    UINT argErr;  // with DISP_E_PARAMNOTFOUND: the named argument that is not the value; with
                  // DISP_E_TYPEMISMATCH: the value
    const char* logged;
  } cases[] = {
      {app, "MapMode", kWrite, {Int(2)}, {kPut}, S_OK, 0,
       "invoke app MapMode 4 (I4:2) named=-3 noresult => ok"},
      {app, "Version", kWrite, {Int(9)}, {kPut}, DISP_E_MEMBERNOTFOUND, 0,
       "invoke app Version 4 (I4:9) named=-3 noresult => fail 0x80020003"},
      {app, "UpdateMap", kWrite, {Int(9)}, {kPut}, DISP_E_MEMBERNOTFOUND, 0, nullptr},
      {level, "getsector", kWrite, {Int(0)}, {kPut}, DISP_E_MEMBERNOTFOUND, 0, nullptr},
      {app, "release", kWrite, {Int(1)}, {kPut}, DISP_E_MEMBERNOTFOUND, 0,
       "invoke app release 4 (I4:1) named=-3 noresult => fail 0x80020003"},
      {surface, "release", kWrite, {Int(1)}, {kPut}, DISP_E_MEMBERNOTFOUND, 0, nullptr},
      {app, "MapMode", kWrite, {Int(9)}, {}, DISP_E_PARAMNOTFOUND, 7,
       "invoke app MapMode 4 (I4:9) noresult => fail 0x80020004"},
      {app, "MapMode", kWrite, {Int(9)}, {DISPID_VALUE}, DISP_E_PARAMNOTFOUND, 0,
       "invoke app MapMode 4 (I4:9) named=0 noresult => fail 0x80020004"},
      {surface, "SurfFlags", kWrite, {Int(9), Int(9)}, {kPut, 5}, DISP_E_PARAMNOTFOUND, 1,
       "invoke surface0.0 SurfFlags 4 (I4:9, I4:9) named=-3,5 noresult => fail 0x80020004"},
      {surface, "SurfFlags", kWrite, {Int(9), Int(9)}, {5, kPut}, DISP_E_PARAMNOTFOUND, 0, nullptr},
      {surface, "SurfFlags", kWrite, {Int(9), Int(0)}, {kPut}, DISP_E_BADPARAMCOUNT, 0, nullptr},
      // An object is no value to store: the value, rgvarg[0], is named.
      {surface, "SurfFlags", kWrite, {Object(level)}, {kPut}, DISP_E_TYPEMISMATCH, 0,
       "invoke surface0.0 SurfFlags 4 (DISPATCH:level) named=-3 noresult => fail 0x80020005"},
      {surface, "SurfFlags", kWrite, {Object(nullptr)}, {kPut}, DISP_E_TYPEMISMATCH, 0,
       "invoke surface0.0 SurfFlags 4 (DISPATCH:null) named=-3 noresult => fail 0x80020005"},
      // The named argument of a write makes no read a write.
      {app, "MapMode", kGet, {Int(9)}, {kPut}, DISP_E_NONAMEDARGS, 0,
       "invoke app MapMode 3 (I4:9) named=-3 noresult => fail 0x80020007"},
  };
  for (const auto& c : cases) {
    std::vector<VARIANT> rgvarg = c.rgvarg;
    std::vector<DISPID> named = c.named;
    DISPPARAMS params{rgvarg.data(), named.empty() ? nullptr : named.data(),
                      static_cast<UINT>(rgvarg.size()), static_cast<UINT>(named.size())};
    OleString wide = Ole(c.member);
    LPOLESTR names[] = {wide.data()};
    DISPID id = 0;
    ASSERT_EQ(c.target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXCEPINFO excep{};
    UINT argErr = 7;
    EXPECT_EQ(c.target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, c.flags, &params, nullptr,
                               &excep, &argErr),
              c.status)
        << c.member;
    if (c.status == DISP_E_PARAMNOTFOUND || c.status == DISP_E_TYPEMISMATCH) {
      EXPECT_EQ(argErr, c.argErr) << c.member;
      // A caller need not ask which argument it was.
      EXPECT_EQ(c.target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, c.flags, &params, nullptr,
                                 &excep, nullptr),
                c.status)
          << c.member;
    }
    if (c.logged != nullptr) {
      EXPECT_TRUE(Logged(c.logged)) << c.logged;
    }
  }
  EXPECT_EQ(Get(surface, "NormalZ"), "I4:1") << "the surface is not released";
  EXPECT_EQ(Get(app, "MapMode"), "I4:2") << "the application object is not released";
  surface->Release();
  level->Release();
  app->Release();
  EXPECT_TRUE(Logged("mapmode I4:2"));
  EXPECT_TRUE(Logged("surface 0 0 flags I4:4"));
}

// Clients may keep the dispatch ids they were once answered, so they stay as they have been.
TEST_F(EditorTest, DispatchIdsStayAsTheyHaveAlwaysBeen) {
  IDispatch* app = Open("sector\nsurface 0 0 1 4\n");
  IDispatch* level = Fetch(app, "Level");
  IDispatch* sector = Fetch(level, "getsector", {Int(0)});
  std::int32_t s = 0, i = 0;
  IDispatch* surface = Fetch(level, "GetSurface", {IntRef(s), IntRef(i)});
  const struct {
    IDispatch* target;
    const char* name;
    DISPID id;
  } cases[] = {
      {app, "Version", 1},         {app, "level", 2},         {app, "MAPMODE", 3},
      {app, "UpdateMap", 4},       {app, "NMultiSelected", 5}, {app, "GetSelectedSF", 6},
      {app, "release", 7},         {level, "Nsectors", 11},   {level, "getsector", 12},
      {level, "GetSurface", 13},   {sector, "nsurfaces", 21}, {sector, "Release", 22},
      {surface, "NormalX", 31},    {surface, "NormalY", 32},  {surface, "NormalZ", 33},
      {surface, "SurfFlags", 34},  {surface, "release", 35},
  };
  for (const auto& c : cases) {
    OleString wide = Ole(c.name);
    LPOLESTR names[] = {wide.data()};
    DISPID id = 0;
    EXPECT_EQ(c.target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK)
        << c.name;
    EXPECT_EQ(id, c.id) << c.name;
  }
  // The members take no named arguments: a lookup of a member and an argument name is refused,
  // with the member's id and DISPID_UNKNOWN for the argument.
  OleString member = Ole("getsector"), argument = Ole("index");
  LPOLESTR two[] = {member.data(), argument.data()};
  DISPID ids[2] = {0, 0};
  EXPECT_EQ(level->GetIDsOfNames(IID_NULL, two, 2, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 12);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  OleString unknown = Ole("Nothing");
  LPOLESTR names[] = {unknown.data()};
  DISPID id = 0;
  EXPECT_EQ(level->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  // An id is its object's own: the level's "Nsectors" is no member of a sector.
  VARIANT result;
  EXPECT_EQ(InvokeId(sector, 11, kGet, {}, &result), DISP_E_MEMBERNOTFOUND);
  surface->Release();
  sector->Release();
  level->Release();
  app->Release();
  EXPECT_TRUE(Logged("invoke sector0 #11 3 () result => fail 0x80020003"));
  EXPECT_TRUE(Logged("lookup level getsector unknown"));
}

// A `fail` line reaches only the object it names: its kind, and a sector's or a surface's
// indices.
TEST_F(EditorTest, FailRulesReachOnlyTheObjectTheyName) {
  IDispatch* app = Open(
      "sector\nsurface 0 0 1 4\nsurface 0 0 1 4\nsector\nsurface 0 0 1 4\nsurface 0 0 1 4\n"
      "fail sector1 nsurfaces exception Busy\n"
      "fail surface1.0 NormalX status 0x80004005\n"
      "fail level nsurfaces status 0x80004005\n"
      "fail app NormalY status 0x80004005\n");
  IDispatch* level = Fetch(app, "Level");
  IDispatch* sectors[] = {Fetch(level, "getsector", {Int(0)}), Fetch(level, "getsector", {Int(1)})};
  IDispatch* surfaces[2][2];
  for (std::int32_t s = 0; s < 2; ++s) {
    for (std::int32_t i = 0; i < 2; ++i) {
      std::int32_t sector = s, index = i;
      surfaces[s][i] = Fetch(level, "GetSurface", {IntRef(sector), IntRef(index)});
    }
  }
  const struct {
    IDispatch* target;
    const char* member;
    HRESULT status;
  } cases[] = {
      {sectors[0], "nsurfaces", S_OK},
      {sectors[1], "nsurfaces", DISP_E_EXCEPTION},
      {surfaces[1][0], "NormalX", E_FAIL},
      {surfaces[0][0], "NormalX", S_OK},  // the same index in another sector
      {surfaces[1][1], "NormalX", S_OK},  // another index in the same sector
      {surfaces[1][0], "NormalY", S_OK},  // the rule for NormalY names the application
  };
  for (const auto& c : cases) {
    VARIANT result;
    EXPECT_EQ(Call(c.target, c.member, kGet, {}, &result), c.status)
        << Object::FromDispatch(c.target)->Name() << " " << c.member;
    VariantClear(&result);
  }
  for (auto& row : surfaces) {
    for (IDispatch* surface : row) surface->Release();
  }
  for (IDispatch* sector : sectors) sector->Release();
  level->Release();
  app->Release();
}

// A `fail` line with a count reaches the N-th call of its member, of its kind (any call, a
// read, a write), on the objects it names, and no other: each line counts for itself, calls in
// any letter case and calls that another line fails included, and `*` counts over every object.
// Where two lines reach one call, the first in the file decides.
TEST_F(EditorTest, CountedFailRulesReachTheNthCallOfTheirKind) {
  IDispatch* app = Open(
      "sector\nsurface 0 0 1 4\n"
      "fail app Version call 1 exception first line\n"
      "fail app Version status 0x80004005\n"
      "fail app MapMode read 2 status 0x80004005\n"
      "fail app MapMode write 1 exception first write\n"
      "fail app UpdateMap call 1 exception first update\n"
      "fail app UpdateMap call 2 status 0x00000001\n"
      "fail surface0.0 SurfFlags call 3 status 0x80020005\n"
      "fail * release call 2 exception second release\n");
  IDispatch* level = Fetch(app, "Level");
  IDispatch* sector = Fetch(level, "getsector", {Int(0)});
  std::int32_t s = 0, i = 0;
  IDispatch* surface = Fetch(level, "GetSurface", {IntRef(s), IntRef(i)});
  constexpr WORD kWrite = DISPATCH_PROPERTYPUT;
  const struct {
    IDispatch* target;
    const char* member;
    WORD flags;
    std::vector<VARIANT> args;
    HRESULT status;
  } calls[] = {
      {app, "Version", kGet, {}, DISP_E_EXCEPTION},            // both lines reach it
      {app, "Version", kGet, {}, E_FAIL},                      // the second line only
      {app, "MapMode", kGet, {}, S_OK},                        // read 1
      {app, "MapMode", kWrite, {Int(1)}, DISP_E_EXCEPTION},    // write 1
      {app, "mapmode", kWrite, {Int(2)}, S_OK},                // write 2
      {app, "MAPMODE", kGet, {}, E_FAIL},                      // read 2
      {app, "MapMode", kGet, {}, S_OK},                        // read 3
      {app, "MapMode", kWrite, {Int(3)}, S_OK},                // write 3
      {app, "UpdateMap", DISPATCH_METHOD, {}, DISP_E_EXCEPTION},
      {app, "UpdateMap", DISPATCH_METHOD, {}, S_FALSE},
      {app, "UpdateMap", DISPATCH_METHOD, {}, S_OK},
      {surface, "SurfFlags", kGet, {}, S_OK},                  // call 1
      {surface, "surfflags", kWrite, {Int(5)}, S_OK},          // call 2
      {surface, "SurfFlags", kGet, {}, DISP_E_TYPEMISMATCH},   // call 3
      {surface, "SurfFlags", kGet, {}, S_OK},                  // call 4
      {surface, "release", DISPATCH_METHOD, {}, S_OK},         // the run's first release
      {sector, "release", DISPATCH_METHOD, {}, DISP_E_EXCEPTION},
      {sector, "nsurfaces", kGet, {}, S_OK},                   // the failed release did nothing
      {app, "release", DISPATCH_METHOD, {}, S_OK},
  };
  for (const auto& c : calls) {
    VARIANT result;
    EXPECT_EQ(Call(c.target, c.member, c.flags, c.args, c.flags == kWrite ? nullptr : &result),
              c.status)
        << Object::FromDispatch(c.target)->Name() << " " << c.member;
    if (c.flags != kWrite) VariantClear(&result);
  }
  surface->Release();
  sector->Release();
  level->Release();
  app->Release();
  EXPECT_TRUE(Logged("invoke app MapMode 4 (I4:1) named=-3 noresult => fail 0x80020009"));
  EXPECT_TRUE(Logged("invoke app MapMode 3 () result => I4:2")) << "write 2 was stored";
  EXPECT_TRUE(Logged("invoke sector0 release 1 () result => fail 0x80020009"));
  EXPECT_TRUE(Logged("mapmode I4:3"));
  EXPECT_TRUE(Logged("surface 0 0 flags I4:5"));
}

// An editor that quits (HOW `quit`, here by its place among the invokes) logs that call as its
// last line and does what it does on quitting once (jedsim.exe ends its process); from then on
// every call and lookup fails as a call to a server that has gone, and releases free its
// objects without a line.
TEST_F(EditorTest, AnEditorThatHasQuitAnswersNothingMore) {
  static int quits;
  quits = 0;
  SetQuitAction([] { ++quits; });
  IDispatch* app = Open("sector\nsurface 0 0 1 4\nfailat 3 quit\n");
  IDispatch* level = Fetch(app, "Level");                       // invoke 1
  IDispatch* sector = Fetch(level, "getsector", {Int(0)});      // invoke 2
  const HRESULT gone = static_cast<HRESULT>(0x800706BEL);       // RPC_S_CALL_FAILED
  VARIANT result;
  EXPECT_EQ(Call(sector, "nsurfaces", kGet, {}, &result), gone);  // invoke 3
  EXPECT_EQ(quits, 1);
  OleString name = Ole("Version");
  LPOLESTR names[] = {name.data()};
  DISPID id = 0;
  EXPECT_EQ(app->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), gone);
  EXPECT_EQ(InvokeId(app, 1, kGet, {}, &result), gone);  // "Version" by its id
  EXPECT_EQ(quits, 1);
  sector->Release();
  level->Release();
  app->Release();
  SetQuitAction(nullptr);
  const std::vector<std::string> lines = LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "invoke sector0 nsurfaces 3 () result => quit");
}

// A sector or surface index outside the level is refused before anything of it is read.
TEST_F(EditorTest, IndicesOutsideTheLevelAreRefused) {
  IDispatch* app = Open("sector\nsurface 0 0 1 4\nsector\n");
  IDispatch* level = Fetch(app, "Level");
  const struct {
    std::int32_t sector, surface;
    const char* description;  // null: the surface is served
  } cases[] = {
      {0, 0, nullptr},
      {0, -1, "No such surface"},
      {0, 1, "No such surface"},
      {1, 0, "No such surface"},  // a sector without surfaces
      {-1, 0, "No such sector"},
      {2, 0, "No such sector"},
  };
  for (const auto& c : cases) {
    std::int32_t s = c.sector, i = c.surface;
    EXCEPINFO excep{};
    VARIANT result;
    const HRESULT hr = Call(level, "GetSurface", kGet, {IntRef(s), IntRef(i)}, &result, &excep);
    EXPECT_EQ(hr, c.description ? DISP_E_EXCEPTION : S_OK) << c.sector << "." << c.surface;
    if (c.description != nullptr && excep.bstrDescription != nullptr) {
      EXPECT_EQ(OleString(excep.bstrDescription), Ole(c.description))
          << c.sector << "." << c.surface;
    }
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    VariantClear(&result);
  }
  level->Release();
  app->Release();
}

// Each member takes the number of arguments its row gives, no fewer and no more; an argument of
// the wrong kind is named by its index in rgvarg.
TEST_F(EditorTest, EachMemberTakesItsOwnArguments) {
  IDispatch* app = Open("sector\nsurface 0 0 1 4\nselect 0 0\n");
  IDispatch* level = Fetch(app, "Level");
  std::int32_t s = 0, i = 0;
  const struct {
    IDispatch* target;
    const char* member;
    std::vector<VARIANT> args;
    HRESULT status;
  } cases[] = {
      {app, "NMultiSelected", {}, S_OK},
      {app, "NMultiSelected", {Int(1)}, S_OK},
      {app, "NMultiSelected", {Int(1), Int(1)}, DISP_E_BADPARAMCOUNT},
      {app, "GetSelectedSF", {Int(0), IntRef(s)}, DISP_E_BADPARAMCOUNT},
      {app, "GetSelectedSF", {Int(0), IntRef(s), IntRef(i)}, S_OK},
      {app, "GetSelectedSF", {Int(0), IntRef(s), IntRef(i), Int(0)}, DISP_E_BADPARAMCOUNT},
      {level, "getsector", {}, DISP_E_BADPARAMCOUNT},
      {level, "getsector", {Int(0)}, S_OK},
      {level, "getsector", {Int(0), Int(0)}, DISP_E_BADPARAMCOUNT},
      {level, "GetSurface", {IntRef(s)}, DISP_E_BADPARAMCOUNT},
      {level, "GetSurface", {IntRef(s), IntRef(i)}, S_OK},
      {level, "GetSurface", {IntRef(s), IntRef(i), Int(0)}, DISP_E_BADPARAMCOUNT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call(c.target, c.member, kGet, c.args), c.status)
        << c.member << " with " << c.args.size();
  }
  UINT argError = 7;
  EXPECT_EQ(Call(app, "GetSelectedSF", kGet, {Int(0), Int(0), IntRef(i)}, nullptr, nullptr,
                 &argError),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argError, 1u) << "the second of three arguments";
  level->Release();
  app->Release();
}

TEST_F(EditorTest, ScribbleAndSelectionsWriteThroughReferences) {
  // `select none` is selection 0 and `select 0 0` is selection 1. With `scribble`, GetSurface
  // overwrites the indices it was given by reference with 999.
  IDispatch* app = Open("scribble\nsector\nsurface 0 0 1 4\nselect none\nselect 0 0\n");
  IDispatch* level = Fetch(app, "Level");
  std::int32_t s = 0, i = 0;
  IDispatch* surface = Fetch(level, "GetSurface", {IntRef(s), IntRef(i)});
  // The fetch succeeded all the same, so the indices were read before 999 replaced them.
  EXPECT_EQ(s, 999);
  EXPECT_EQ(i, 999);
  // Written before the indices are checked, the way a careless editor would.
  EXPECT_EQ(Call(level, "GetSurface", kGet, {IntRef(s), IntRef(i)}, nullptr), DISP_E_EXCEPTION);
  // 7 and 8 are marks: asking for a `none` selection succeeds and must leave both variables alone.
  std::int32_t sector = 7, index = 8;
  EXPECT_EQ(Call(app, "GetSelectedSF", DISPATCH_METHOD, {Int(0), IntRef(sector), IntRef(index)}),
            S_OK);
  EXPECT_EQ(sector, 7);
  EXPECT_EQ(index, 8);
  // Selection 1 does have a surface, so its sector and index, 0 and 0, replace the marks.
  EXPECT_EQ(Call(app, "GetSelectedSF", DISPATCH_METHOD, {Int(1), IntRef(sector), IntRef(index)}),
            S_OK);
  EXPECT_EQ(sector, 0);
  EXPECT_EQ(index, 0);
  surface->Release();
  level->Release();
  app->Release();
  // The 999s are what the first GetSurface call left in `s` and `i`; the second call passed them
  // on and failed.
  EXPECT_TRUE(Logged("invoke level GetSurface 3 (&I4:999, &I4:999) noresult => fail 0x80020009"));
}

// The log shows every reference on the way to an argument, as deep as the editor reads it.
TEST_F(EditorTest, ArgumentsBehindChainsOfReferences) {
  IDispatch* app = Open("sector\nselect 0 0\n");
  IDispatch* level = Fetch(app, "Level");
  // Each link points at the next one and the last holds the value. From links[1] there are
  // kMostVariantRefs references on the way, the most that the editor follows; links[0] adds one
  // too many.
  VARIANT links[kMostVariantRefs + 2];
  links[kMostVariantRefs + 1] = Int(0);
  for (int k = kMostVariantRefs; k >= 0; --k) {
    links[k].vt = VT_BYREF | VT_VARIANT;
    links[k].pvarVal = &links[k + 1];
  }
  VARIANT nullRef;
  nullRef.vt = VT_BYREF | VT_VARIANT;
  nullRef.pvarVal = nullptr;
  // This makes one good reference followed by a null one, logged as `&&(null)` with one `&` for
  // each.
  VARIANT toNull;
  toNull.vt = VT_BYREF | VT_VARIANT;
  toNull.pvarVal = &nullRef;
  VARIANT empty;
  empty.vt = VT_EMPTY;
  VARIANT toEmpty;
  toEmpty.vt = VT_BYREF | VT_VARIANT;
  toEmpty.pvarVal = &empty;
  std::int32_t index = 4;

  IDispatch* sector = Fetch(level, "getsector", {links[1]});  // four references deep
  // No result is asked for in this call and the next, hence `noresult` in their log lines.
  EXPECT_EQ(Call(level, "getsector", kGet, {links[0]}), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Call(level, "getsector", kGet, {toNull}), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Call(app, "GetSelectedSF", DISPATCH_METHOD, {Int(0), toEmpty, IntRef(index)}), S_OK);
  // The write goes to the VARIANT behind the reference and sets its type as well, from VT_EMPTY to
  // VT_I4.
  EXPECT_EQ(empty.vt, VT_I4);
  EXPECT_EQ(index, 0);
  sector->Release();
  level->Release();
  app->Release();

  EXPECT_TRUE(Logged("invoke level getsector 3 (&&&&I4:0) result => DISPATCH:sector0"));
  // Four `&` stand for the references that were followed, and the fifth with `...` for the one
  // where the editor gives up.
  EXPECT_TRUE(Logged("invoke level getsector 3 (&&&&&...) noresult => fail 0x80020005"));
  EXPECT_TRUE(Logged("invoke level getsector 3 (&&(null)) noresult => fail 0x80020005"));
  // EMPTY and 4 are the values from before the call, which then wrote 0 over the 4.
  EXPECT_TRUE(Logged("invoke app GetSelectedSF 1 (I4:0, &EMPTY, &I4:4) noresult => ok"));
}

// An argument of a kind that the log has no written form for shows its type code.
TEST_F(EditorTest, ArgumentsOfOtherKindsShowTheirTypeCode) {
  IDispatch* app = Open("sector\n");
  IDispatch* level = Fetch(app, "Level");
  VARIANT array;
  array.vt = VT_I4 | 0x2000;  // VT_ARRAY, which no member takes
  array.llVal = 0;
  EXPECT_EQ(Call(level, "getsector", kGet, {array}), DISP_E_TYPEMISMATCH);
  level->Release();
  app->Release();
  EXPECT_TRUE(Logged("invoke level getsector 3 (VT:0x00002003) noresult => fail 0x80020005"));
}

// The scenario file is closed once it is read, the log once the application object and all that
// came from it have gone. Linux counts the process's open descriptors; Windows refuses to remove
// a file that is open (the C library shares an open file for reading and writing, not deleting).
TEST_F(EditorTest, LetsGoOfItsFiles) {
  const std::string level = logPath + ".level";
  std::ofstream(level) << "sector\nsurface 0 0 1 4\n";
#ifndef _WIN32
  const auto descriptors = [] {
    using std::filesystem::directory_iterator;
    return std::distance(directory_iterator("/proc/self/fd"), directory_iterator());
  };
  const auto before = descriptors();
#endif
  IDispatch* app = nullptr;
  ASSERT_EQ(CreateApplication(level.c_str(), logPath.c_str(), IID_IDispatch,
                              reinterpret_cast<void**>(&app)),
            S_OK);
#ifdef _WIN32
  EXPECT_EQ(std::remove(level.c_str()), 0) << "the scenario file is closed";
  EXPECT_NE(std::remove(logPath.c_str()), 0) << "the log is open";
  app->Release();
  EXPECT_EQ(std::remove(logPath.c_str()), 0) << "the log is closed";
#else
  EXPECT_EQ(descriptors(), before + 1) << "only the log is open";
  app->Release();
  EXPECT_EQ(descriptors(), before);
  std::remove(level.c_str());
#endif
}

TEST_F(EditorTest, DispatchValuesAreFreshObjectsWithoutMembers) {
  IDispatch* app = Open("version DISPATCH\nmapmode BSTR:\"x\"\n");
  // Each read of a `DISPATCH` value makes a new object, numbered from 1, whereas fetching a held
  // level twice gives the same pointer.
  IDispatch* first = Fetch(app, "Version");
  IDispatch* second = Fetch(app, "Version");
  EXPECT_NE(first, second);
  EXPECT_EQ(Call(first, "Version", kGet), DISP_E_UNKNOWNNAME);
  // `arg` only borrows the pointer and adds no reference, so `first` must stay held until the call
  // is over.
  VARIANT arg;
  arg.vt = VT_DISPATCH;
  arg.pdispVal = first;
  // MapMode refuses an object as its value. The log can still call it dummy1, because the editor
  // recognises its own objects among the arguments.
  EXPECT_EQ(Call(app, "MapMode", DISPATCH_PROPERTYPUT, {arg}), DISP_E_TYPEMISMATCH);
  // dummy1 is freed before the application object, so dummy2 is the one that `end` lists as held.
  first->Release();
  app->Release();
  second->Release();
  EXPECT_TRUE(Logged("invoke app Version 3 () result => DISPATCH:dummy1"));
  EXPECT_TRUE(Logged("invoke app Version 3 () result => DISPATCH:dummy2"));
  EXPECT_TRUE(Logged("lookup dummy1 Version unknown"));
  EXPECT_TRUE(
      Logged("invoke app MapMode 4 (DISPATCH:dummy1) named=-3 noresult => fail 0x80020005"));
  EXPECT_TRUE(Logged("held dummy2 1"));
  // The refused write left the scenario's string in place.
  EXPECT_TRUE(Logged("mapmode BSTR:\"x\""));
}

// A scenario that cannot be read is told on standard error too; an absent editor is no fault of
// the scenario, and says nothing there.
TEST_F(EditorTest, RefusedCreation) {
  const struct {
    const char* scenario;
    HRESULT status;
    const char* logged;
    const char* told;  // on standard error
  } cases[] = {
      {"absent\n", REGDB_E_CLASSNOTREG, "create refused absent", ""},
      {"sector\nsurface 0 0 1\n", E_FAIL,
       "create refused t.level:2: expected: surface NX NY NZ FLAGS",
       "jedsim: t.level:2: expected: surface NX NY NZ FLAGS\n"},
  };
  for (const auto& c : cases) {
    IDispatch* app = reinterpret_cast<IDispatch*>(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateApplicationFromText(c.scenario, "t.level", logPath.c_str(), IID_IDispatch,
                                        reinterpret_cast<void**>(&app)),
              c.status);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told);
    EXPECT_EQ(app, nullptr);
    EXPECT_EQ(LogLines(), std::vector<std::string>{c.logged});
  }
  void* p = nullptr;
  EXPECT_EQ(CreateApplication("/nonexistent/x.level", nullptr, IID_IDispatch, &p), E_FAIL);
}

// A scenario file is read as it stands, to its last byte, and named in what is told of it; an
// empty path is the demo level, and an empty log path no log.
TEST_F(EditorTest, ScenarioFilesAreReadAsTheyStand) {
  const std::string level = logPath + ".level";
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"x", ":1: unknown directive: x"},  // a last block of one byte
      {"# \x1a ends no file\nx", ":2: unknown directive: x"},
  };
  for (const auto& c : cases) {
    {
      std::ofstream out(level, std::ios::binary);
      out << c.text;
    }
    void* p = &p;
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateApplication(level.c_str(), logPath.c_str(), IID_IDispatch, &p), E_FAIL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "jedsim: " + level + c.reason + "\n");
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"create refused " + level + c.reason});
  }
  std::remove(level.c_str());
  void* p = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(CreateApplication(level.c_str(), logPath.c_str(), IID_IDispatch, &p), E_FAIL);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "jedsim: " + level + ": cannot be read\n");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"create refused " + level + ": cannot be read"});

  testing::internal::CaptureStderr();
  IDispatch* demo = nullptr;
  ASSERT_EQ(CreateApplication("", "", IID_IDispatch, reinterpret_cast<void**>(&demo)), S_OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no log, and nothing to tell";
  EXPECT_EQ(Get(demo, "NMultiSelected"), "I4:4");
  demo->Release();
}

TEST_F(EditorTest, FactoryServesTheApplicationObject) {
  IClassFactory* factory = NewAppFactory();
  void* p = &p;
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown, &p),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  p = &p;
  EXPECT_EQ(CreateApplication(nullptr, nullptr, IID_IClassFactory, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CreateApplication(nullptr, nullptr, IID_IDispatch, nullptr), E_POINTER);
  // The locks a server counts before it may unload.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(ServerLocks(), 1);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(ServerLocks(), 0);
  factory->Release();
  IDispatch* demo = nullptr;
  ASSERT_EQ(CreateApplication(nullptr, logPath.c_str(), IID_IDispatch,
                              reinterpret_cast<void**>(&demo)),
            S_OK);
  UINT count = 1;
  EXPECT_EQ(demo->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  p = &p;
  EXPECT_EQ(demo->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(Get(demo, "NMultiSelected"), "I4:4");
  demo->Release();

  // A log that cannot be written is told on standard error; the editor serves without one.
  const std::string nowhere = logPath + ".missing/jedsim.log";
  testing::internal::CaptureStderr();
  ASSERT_EQ(CreateApplication(nullptr, nowhere.c_str(), IID_IDispatch,
                              reinterpret_cast<void**>(&demo)),
            S_OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "jedsim: cannot write the log " + nowhere + "\n");
  EXPECT_EQ(Get(demo, "NMultiSelected"), "I4:4");
  demo->Release();
}

}  // namespace
}  // namespace jedsim
