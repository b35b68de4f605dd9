// Each stage, or a step of one, run alone on a Run of its own against a fake editor and a fake
// console.
#include "plugin/run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "host/failure.h"
#include "host/jed.h"
#include "host/status_text.h"
#include "support/fake_console.h"
#include "support/fake_dispatch.h"
#include "support/host_values.h"
#ifndef _WIN32
#include "support/scoped_locale.h"
#endif
#include "plugin/frame.h"
#include "plugin/surface.h"

namespace gradix {
namespace {

using test_support::FakeConsole;
using test_support::FakeDispatch;
namespace raw = test_support::raw;

// A factory of the editor's object that finds no editor, as where "JED.App" is not registered.
host::Variant NoEditor(const char*) {
  throw host::AutomationFailure(host::SystemText(REGDB_E_CLASSNOTREG), REGDB_E_CLASSNOTREG);
}

// A Run on a fake console that reads `input`, with the editor's factory `factory`; the lines it
// writes on the debugger's channel are kept in `debug`.
struct Stage {
  explicit Stage(std::string input = {}, Outside::Factory factory = NoEditor,
                 std::string decimalSymbol = ".")
      : io(std::move(input)),
        run(Outside{io.console, std::move(factory), std::move(decimalSymbol),
                    [this](const std::string& line) { debug.push_back(line); }}) {}
  FakeConsole io;
  std::vector<std::string> debug;
  Run run;
};

// A member's name as the program sends it.
std::string NameOf(auto member) { return std::string(member.name); }

// The editor's application object and its level, for the connection and for whole runs. The
// application answers "Version" and "version" with `version` (a double, or as a float), "MapMode"
// with the map mode it holds, which a write changes, and "NMultiSelected" with 0; the level has
// no sectors. Every call on the application is kept in `calls`, in order: the name sent, and for
// a write " = " and the value, or " = &" and the value when it came by reference.
class FakeJed {
 public:
  FakeJed() {
    app.members = {{NameOf(jed::app::kVersion), 1},   {NameOf(jed::app::kVersionForMessage), 2},
                   {NameOf(jed::app::kLevel), 3},     {NameOf(jed::app::kMapMode), 4},
                   {NameOf(jed::app::kUpdateMap), 5}, {NameOf(jed::app::kNMultiSelected), 6},
                   {NameOf(jed::app::kRelease), 7}};
    app.onInvoke = [this](DISPPARAMS& params, VARIANT* result, EXCEPINFO&) {
      std::string call = app.lookups.back().name;
      if (app.invokes.back().flags == DISPATCH_PROPERTYPUT) {
        const VARIANT& value = params.rgvarg[0];
        const bool byReference = value.vt == (VT_I4 | VT_BYREF);
        mapMode = byReference ? *value.plVal : value.lVal;
        call += (byReference ? " = &" : " = ") + std::to_string(mapMode);
      }
      calls.push_back(call);
      if (result == nullptr) return;
      switch (app.invokes.back().id) {
        case 1:
        case 2:
          *result = versionAsFloat ? raw::R4(static_cast<float>(version)) : raw::R8(version);
          break;
        case 3: *result = raw::Object(level); break;
        case 4: *result = raw::I4(mapMode); break;
        case 6: *result = raw::I4(0); break;
        default: break;
      }
    };
    level.members = {{NameOf(jed::level::kNsectors), 1}};
    level.value = raw::I4(0);
  }

  // The editor's factory: hands out the application object, or finds no editor when `absent`.
  Outside::Factory Factory() {
    return [this](const char* progId) {
      asked.emplace_back(progId);
      return absent ? NoEditor(progId) : test_support::Hold(app);
    };
  }

  FakeDispatch app;
  FakeDispatch level;
  double version = 1.0;
  bool versionAsFloat = false;
  LONG mapMode = 3;
  bool absent = false;
  std::vector<std::string> calls;
  std::vector<std::string> asked;  // the ProgIDs the factory was asked for
};

constexpr char kNotInside[] =
    "\r\nError:\r\n"
    "This is a Jed plugin. It should only be used inside from the Jed environment.\r\n"
    "Press Enter to exit\r\n";

enum SurfaceMember : DISPID {
  NormalX = 1,
  NormalY,
  NormalZ,
  FloorTestFlags,
  ChangedFlags,
  Release
};

// A level whose "GetSurface" hands out its one surface; the surface answers its normal and its
// flags, and keeps the flags written to it.
class FakeEditor {
 public:
  FakeEditor(Vec3 normal, std::int32_t initialFlags) : flags(initialFlags), normal_(normal) {
    level_.members = {{NameOf(jed::level::kGetSurface), 1}};
    level_.onInvoke = [this](DISPPARAMS&, VARIANT* result, EXCEPINFO&) {
      *result = raw::Object(surface_);
    };
    surface_.members = {{NameOf(jed::surface::kNormalX), NormalX},
                        {NameOf(jed::surface::kNormalY), NormalY},
                        {NameOf(jed::surface::kNormalZ), NormalZ},
                        {NameOf(jed::surface::kFloorTestFlags), FloorTestFlags},
                        {NameOf(jed::surface::kChangedFlags), ChangedFlags},
                        {NameOf(jed::surface::kRelease), Release}};
    surface_.onInvoke = [this](DISPPARAMS& params, VARIANT* result, EXCEPINFO&) {
      const test_support::InvokeRecord& call = surface_.invokes.back();
      calls.push_back(call.id);
      refsAtCall.push_back(surface_.refs);
      if (call.flags == DISPATCH_PROPERTYPUT) {
        ASSERT_EQ(params.cArgs, 1u);
        ASSERT_EQ(params.rgvarg[0].vt, VT_I4);
        flags = params.rgvarg[0].lVal;
        return;
      }
      if (result == nullptr) return;
      switch (call.id) {
        case NormalX: *result = raw::R4(normal_.x); break;
        case NormalY: *result = raw::R4(normal_.y); break;
        case NormalZ: *result = raw::R4(normal_.z); break;
        case FloorTestFlags:
        case ChangedFlags: *result = raw::I4(flags); break;
        default: break;
      }
    };
  }

  host::Variant Level() { return test_support::Hold(level_); }
  ULONG SurfaceRefs() const { return surface_.refs; }

  std::int32_t flags;
  // The calls on the surface, in order; a write of the flags shows as ChangedFlags.
  std::vector<DISPID> calls;
  std::vector<ULONG> refsAtCall;  // the surface's reference count during each of them

 private:
  FakeDispatch level_;
  FakeDispatch surface_;
  Vec3 normal_;
};

constexpr Vec3 kFloor{0, 0, 1};
constexpr Vec3 kWall{1, 0, 0};

TEST(ProcessSurface, KeepsTheFloorFlagInLineWithTheSlope) {
  struct Case {
    const char* name;
    Vec3 normal;
    std::int32_t flags;
    bool removeFloorFlag;
    std::int32_t flagsAfter;
    std::int32_t added;
    std::int32_t removed;
    std::vector<DISPID> calls;
  };
  const std::vector<Case> cases = {
      {"a floor gains the flag", kFloor, 4, false, 5, 1, 0,
       {NormalX, NormalY, NormalZ, FloorTestFlags, ChangedFlags, ChangedFlags, Release}},
      {"a flagged floor is left alone", kFloor, 5, true, 5, 0, 0,
       {NormalX, NormalY, NormalZ, FloorTestFlags, Release}},
      {"a flagged wall loses the flag on request", kWall, 7, true, 6, 0, 1,
       {NormalX, NormalY, NormalZ, FloorTestFlags, ChangedFlags, ChangedFlags, Release}},
      {"a flagged wall keeps it otherwise", kWall, 7, false, 7, 0, 0,
       {NormalX, NormalY, NormalZ, Release}},
      {"an unflagged wall is left alone", kWall, 6, true, 6, 0, 0,
       {NormalX, NormalY, NormalZ, FloorTestFlags, Release}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEditor editor(c.normal, c.flags);
    Stage stage;
    auto& run = stage.run;
    run.Level = editor.Level();
    run.RemoveFloorFlag = c.removeFloorFlag;
    run.ProcessSurface(FloorThreshold(45), 3, 4);
    EXPECT_EQ(editor.flags, c.flagsAfter);
    EXPECT_EQ(editor.calls, c.calls);
    EXPECT_EQ(run.SurfacesProcessed, 1);
    EXPECT_EQ(run.FlagsAdded, c.added);
    EXPECT_EQ(run.FlagsRemoved, c.removed);
    EXPECT_TRUE(HoldsObject(run.Surface));  // the surface processed last stays held
    EXPECT_EQ(editor.SurfaceRefs(), 2u);
    // The floor test holds a reference of its own for its read, and lets it go after.
    for (std::size_t i = 0; i < editor.calls.size(); ++i) {
      EXPECT_EQ(editor.refsAtCall[i], editor.refsAtCall[0] + (editor.calls[i] == FloorTestFlags))
          << "call " << i;
    }
  }
}

TEST(ProcessSurface, DecidesByTheThresholdItIsGiven) {
  // The walk works the threshold out from Angle once; the step itself does not look at Angle.
  for (const bool steep : {false, true}) {
    FakeEditor editor({0.6f, 0, 0.8f}, 4);  // about 36.87 degrees from the vertical
    Stage stage;
    auto& run = stage.run;
    run.Level = editor.Level();
    run.Angle = steep ? 90 : 0;
    run.ProcessSurface(FloorThreshold(steep ? 30 : 40), 0, 0);
    EXPECT_EQ(run.FlagsAdded, steep ? 0 : 1) << "threshold of " << (steep ? 30 : 40);
  }
}

TEST(ProcessSurface, CountersWrapPastTheLargestInteger) {
  FakeEditor editor(kFloor, 4);
  Stage stage;
  auto& run = stage.run;
  run.Level = editor.Level();
  run.SurfacesProcessed = 2147483647;
  run.FlagsAdded = 2147483647;
  run.ProcessSurface(FloorThreshold(45), 0, 0);
  EXPECT_EQ(run.SurfacesProcessed, -2147483647 - 1);
  EXPECT_EQ(run.FlagsAdded, -2147483647 - 1);
  EXPECT_EQ(run.FlagsRemoved, 0);
}

// The whole walk of a level of two sectors, with three surfaces and none: every surface once, in
// order, and the sector fetched last is the one the run holds (for the editor's "release" at the
// end); the sector before it was let go when it was replaced.
TEST(ProcessSurfaces, WalksEverySurfaceOfEverySectorAndHoldsTheLastSector) {
  FakeDispatch level;
  FakeDispatch sectors[2];
  FakeDispatch surface;
  std::vector<std::pair<LONG, LONG>> fetched;
  level.members = {{NameOf(jed::level::kNsectors), 1},
                   {NameOf(jed::level::kGetSector), 2},
                   {NameOf(jed::level::kGetSurface), 3}};
  level.onInvoke = [&](DISPPARAMS& params, VARIANT* result, EXCEPINFO&) {
    switch (level.invokes.back().id) {
      case 1: *result = raw::I4(2); break;
      case 2: *result = raw::Object(sectors[params.rgvarg[0].lVal]); break;
      case 3:  // the sector index is the first argument, so the last slot
        fetched.emplace_back(*params.rgvarg[1].plVal, *params.rgvarg[0].plVal);
        *result = raw::Object(surface);
        break;
      default: break;
    }
  };
  for (FakeDispatch& sector : sectors) sector.members = {{NameOf(jed::sector::kNsurfaces), 1}};
  sectors[0].value = raw::I4(3);
  sectors[1].value = raw::I4(0);
  // A flagged floor: its normal and its flags all answer 1.
  surface.members = {{NameOf(jed::surface::kNormalX), 1},
                     {NameOf(jed::surface::kNormalY), 2},
                     {NameOf(jed::surface::kNormalZ), 3},
                     {NameOf(jed::surface::kFloorTestFlags), 4},
                     {NameOf(jed::surface::kRelease), 5}};
  surface.value = raw::I4(1);

  Stage stage;
  auto& run = stage.run;
  run.Level = test_support::Hold(level);
  run.ProcessSurfaces();
  const std::vector<std::pair<LONG, LONG>> expected = {{0, 0}, {0, 1}, {0, 2}};
  EXPECT_EQ(fetched, expected);
  EXPECT_EQ(run.SurfacesProcessed, 3);
  EXPECT_EQ(run.FlagsAdded, 0);
  EXPECT_EQ(sectors[0].refs, 1u);
  EXPECT_EQ(sectors[1].refs, 2u);
  EXPECT_EQ(sectors[1].lookups.size(), 1u);  // "nsurfaces" once
  EXPECT_EQ(stage.io.Output(), "\r\n" + SectionHeader("WORKING") + "\r\n...");
}

TEST(ShowBanner, WritesTheBannerAlone) {
  Stage stage;
  stage.run.ShowBanner();
  const std::string out = stage.io.Output();
  const std::string ruled(kFrameWidth, '#');
  EXPECT_EQ(out.rfind(SectionHeader("ABOUT") + "\r\n", 0), 0u) << out;
  EXPECT_EQ(out.substr(out.size() - ruled.size() - 2), ruled + "\r\n") << out;
  EXPECT_NE(out.find(FramedLine("slope below a user definied angle it will") + "\r\n"),
            std::string::npos);
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = out.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 18u);
  EXPECT_EQ(stage.io.source.reads, 0);
}

// Whatever keeps the editor's object from being created, the run ends through FailWith with the
// message of a plug-in started outside the editor, after one line is read.
TEST(ConnectToHost, AnEditorThatCannotBeCreatedEndsTheRunWithItsOwnMessage) {
  struct Case {
    const char* name;
    std::function<host::Variant()> create;
  };
  const Case cases[] = {
      {"no such class", [] { return NoEditor(""); }},
      {"no automation interface",
       []() -> host::Variant {
         throw host::AutomationFailure(host::SystemText(E_NOINTERFACE), E_NOINTERFACE);
       }},
      {"no memory", []() -> host::Variant { throw std::bad_alloc(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> asked;
    Stage stage("\r\nnever read\r\n", [&](const char* progId) {
      asked.emplace_back(progId);
      return c.create();
    });
    EXPECT_THROW(stage.run.ConnectToHost(), RunEnded);
    EXPECT_EQ(asked, std::vector<std::string>{"JED.App"});
    EXPECT_EQ(stage.io.Output(), kNotInside);
    EXPECT_FALSE(HoldsObject(stage.run.App));
    std::string rest;
    stage.io.console.ReadLine(rest);
    EXPECT_EQ(rest, "never read") << "FailWith reads one line";
  }
}

// The editor's "Version" against the required 0.8. A refusal reads "version" once more for the
// message, in the locale's decimal symbol, and touches nothing else.
TEST(ConnectToHost, RefusesAnEditorOlderThanTheRequiredVersion) {
  struct Case {
    const char* name;
    double version;
    bool asFloat;
    const char* decimalSymbol;
    const char* refusal;  // nullptr: accepted
  };
  const Case cases[] = {
      {"1", 1.0, false, ".", nullptr},
      {"0.85", 0.85, false, ".", nullptr},
      {"0.8 exactly", 0.8, false, ".", nullptr},
      {"0.8 as a float, a little above", 0.8, true, ".", nullptr},
      {"0.75", 0.75, false, ".", "This plugin requires Jed Version 0.8+, you have version 0.75"},
      {"0.7 as a float, shown widened", 0.7, true, ".",
       "This plugin requires Jed Version 0.8+, you have version 0.699999988079071"},
      {"0.75 in a locale with a comma", 0.75, false, ",",
       "This plugin requires Jed Version 0,8+, you have version 0,75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeJed jed;
    jed.version = c.version;
    jed.versionAsFloat = c.asFloat;
    Stage stage("\r\n", jed.Factory(), c.decimalSymbol);
    if (c.refusal == nullptr) {
      stage.run.ConnectToHost();
      EXPECT_EQ(jed.calls.at(0), "Version");
      EXPECT_EQ(jed.calls.at(1), "Level");
      EXPECT_EQ(stage.io.Output(), "");
      continue;
    }
    EXPECT_THROW(stage.run.ConnectToHost(), RunEnded);
    EXPECT_EQ(jed.calls, (std::vector<std::string>{"Version", "version"}));
    EXPECT_EQ(jed.mapMode, 3) << "the map mode is not touched";
    EXPECT_EQ(stage.io.Output(),
              std::string("\r\nError:\r\n") + c.refusal + "\r\nPress Enter to exit\r\n");
  }
}

// The map mode found at connection is kept while the run works in map mode 1, and handed back
// by reference when the connection closes.
TEST(ConnectToHost, SavesTheMapModeAndClosingPutsItBack) {
  FakeJed jed;
  Stage stage({}, jed.Factory());
  stage.run.ConnectToHost();
  EXPECT_EQ(jed.calls, (std::vector<std::string>{"Version", "Level", "MapMode", "MapMode = 1",
                                                 "UpdateMap"}));
  EXPECT_EQ(stage.run.SavedMapMode, 3);
  EXPECT_EQ(jed.mapMode, 1);
  EXPECT_EQ(stage.run.Level.Raw().pdispVal, static_cast<IDispatch*>(&jed.level));

  jed.calls.clear();
  stage.run.CloseConnection();
  EXPECT_EQ(jed.calls, (std::vector<std::string>{"MapMode = &3", "UpdateMap", "release"}));
  EXPECT_EQ(jed.mapMode, 3);
}

TEST(AskOptions, AsksThreeQuestionsAndKeepsTheAnswers) {
  Stage stage("$1e\r\ns\r\nmaybe\r\n");
  stage.run.RemoveFloorFlag = true;  // an invalid answer keeps what was there
  stage.run.AskOptions();
  EXPECT_EQ(stage.run.Angle, 30);
  EXPECT_FALSE(stage.run.ProcessAll);
  EXPECT_TRUE(stage.run.RemoveFloorFlag);
  EXPECT_EQ(stage.io.Output(),
            "\r\n" + SectionHeader("OPTIONS") + "\r\n\r\nAngle: \r\n"
            "Process All/Selected (A/S): \r\n"
            "Remove Floor Flag (Y/N): Invalid answer, will use default (N).\r\n");
}

// The connection closes on the application alone (no sector was fetched), the report counts
// what the run kept, and Enter ends it.
TEST(FinishAndReport, ClosesTheConnectionAndWritesTheReport) {
  FakeDispatch app;
  std::vector<std::string> calls;
  LONG mapModeSent = 0;
  app.members = {{NameOf(jed::app::kSetMapMode), 1},
                 {NameOf(jed::app::kUpdateMap), 2},
                 {NameOf(jed::app::kRelease), 3}};
  app.onInvoke = [&](DISPPARAMS& params, VARIANT*, EXCEPINFO&) {
    const test_support::InvokeRecord& call = app.invokes.back();
    calls.push_back(app.lookups.back().name);
    if (call.id == 1 && params.cArgs == 1 && params.rgvarg[0].vt == (VT_I4 | VT_BYREF)) {
      mapModeSent = *params.rgvarg[0].plVal;
    }
  };
  Stage stage;
  stage.run.App = test_support::Hold(app);
  stage.run.SavedMapMode = 3;
  stage.run.SurfacesProcessed = 7;
  stage.run.FlagsAdded = 2;
  stage.run.FlagsRemoved = -2147483647 - 1;
  stage.run.FinishAndReport();
  EXPECT_EQ(calls, (std::vector<std::string>{"MapMode", "UpdateMap", "release"}));
  EXPECT_EQ(mapModeSent, 3);
  EXPECT_EQ(stage.io.Output(),
            "\r\n\r\n" + SectionHeader("REPORT") + "\r\n\r\n"
            "Surfaces Processed: 7.\r\n"
            "Floor Flag Added to 2 Surface(s).\r\n"
            "Floor Flag Removed from -2147483648 Surface(s).\r\n"
            "\r\nPress Enter to Exit.\r\n");
  EXPECT_EQ(stage.io.source.reads, 1);
}

// How each end of a run becomes its exit status: 0 after a complete run, 1 after every other.
// A failure that no condition of its own names is "Unexpected Error.", and its own text (the
// editor's "boom") is never shown on the console; a failure inside that FailWith is the last
// resort, which writes the failure's description ("Unknown failure" for one of no known kind).
// The debugger's channel holds one line for every unsuccessful run, which says why, and nothing
// for a complete one; a channel that fails (no memory to make the line) changes nothing else.
// When RunOnce returns, the Run holds no editor object.
TEST(RunOnce, EveryEndOfARunGivesItsExitStatus) {
  const std::string levelFailed =
      "gradix: Unexpected Error. in ProcessSurfaces: \"Nsectors\" on the level failed: the "
      "editor's exception 0x80004005 from \"\", help context 0: boom";
  const std::string unexpected = "\r\nError:\r\nUnexpected Error.\r\nPress Enter to exit\r\n";
  // The level's "Nsectors" fails with an exception of the editor's.
  const auto levelFails = [](FakeJed& jed, FakeConsole&) {
    jed.level.invokeStatus = DISP_E_EXCEPTION;
    jed.level.onInvoke = [](DISPPARAMS&, VARIANT*, EXCEPINFO& info) {
      info.scode = E_FAIL;
      info.bstrDescription = test_support::NewText("boom");
    };
  };
  struct Case {
    const char* name;
    const char* input;
    std::function<void(FakeJed&, FakeConsole&)> arrange;
    int status;
    std::string ending;  // how the output ends
    std::string debug;   // the line on the debugger's channel; none when empty
  };
  const Case cases[] = {
      {"a complete run", "\r\nA\r\nN\r\n\r\n", nullptr, 0,
       "Surface(s).\r\n\r\nPress Enter to Exit.\r\n", ""},
      {"no editor", "\r\n", [](FakeJed& jed, FakeConsole&) { jed.absent = true; }, 1,
       kNotInside,
       "gradix: not inside Jed: creating \"JED.App\" failed: 0x80040154 " +
           host::SystemText(REGDB_E_CLASSNOTREG)},
      {"an editor too old", "\r\n", [](FakeJed& jed, FakeConsole&) { jed.version = 0.75; }, 1,
       "version 0.75\r\nPress Enter to exit\r\n",
       "gradix: Jed too old: \"Version\" gave R8:0.75, below 0.8"},
      {"no surface selected", "\r\nS\r\nN\r\n\r\n", nullptr, 1,
       "\r\nError:\r\nNo Surface Selected\r\nPress Enter to exit\r\n",
       "gradix: No Surface Selected: \"NMultiSelected\" gave I4:0"},
      {"a failed editor call", "\r\nA\r\nN\r\n\r\n", levelFails, 1, unexpected, levelFailed},
      {"a failed call at connection is no missing editor", "\r\n",
       [](FakeJed& jed, FakeConsole&) { jed.app.members.erase(NameOf(jed::app::kVersion)); }, 1,
       unexpected,
       "gradix: Unexpected Error. in ConnectToHost: \"Version\" on the application failed: "
       "0x80020006 Method 'Version' not supported by automation object"},
      {"an angle that is no number", "abc\r\n\r\n", nullptr, 1, unexpected,
       "gradix: Unexpected Error. in AskOptions: 'abc' is not a valid integer value"},
      {"a failure inside the last FailWith", "\r\nA\r\nN\r\n",
       [&](FakeJed& jed, FakeConsole& io) {
         levelFails(jed, io);
         io.source.atEnd = [] { throw gradix::ConsoleFailure("read failed"); };
       },
       1, unexpected + "read failed\r\n", levelFailed},
      {"a failure of no known kind inside the last FailWith", "\r\nA\r\nN\r\n",
       [&](FakeJed& jed, FakeConsole& io) {
         levelFails(jed, io);
         io.source.atEnd = [] { throw 42; };
       },
       1, unexpected + "Unknown failure\r\n", levelFailed},
      {"output that cannot be written", "\r\nA\r\nN\r\n\r\n",
       [](FakeJed&, FakeConsole& io) { io.sink.fail = true; }, 1, "",
       "gradix: Unexpected Error. in ShowBanner: write failed"},
  };
  for (const bool channelFails : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (channelFails ? ", the channel failing" : ""));
      FakeJed jed;
      FakeConsole io(c.input);
      if (c.arrange) c.arrange(jed, io);
      std::vector<std::string> debug;
      const auto channel = [&](const std::string& line) {
        if (channelFails) throw std::bad_alloc();
        debug.push_back(line);
      };
      EXPECT_EQ(RunOnce(Outside{io.console, jed.Factory(), ".", channel}), c.status);
      FlushOutput(Outside{io.console, nullptr, ".", nullptr}, 0);
      std::string out;
      for (const std::string& write : io.sink.writes) out += write;
      EXPECT_GE(out.size(), c.ending.size());
      EXPECT_EQ(out.substr(out.size() - std::min(out.size(), c.ending.size())), c.ending) << out;
      EXPECT_EQ(out.find("boom"), std::string::npos);
      EXPECT_EQ(out.find("gradix:"), std::string::npos);
      if (!channelFails) {
        EXPECT_EQ(debug, c.debug.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{c.debug});
      }
      EXPECT_EQ(jed.app.refs, 1u) << "the Run let go of the application";
      EXPECT_EQ(jed.level.refs, 1u) << "the Run let go of the level";
    }
  }
}

// Output lost at its very end, after a complete run: status 1, and the channel says so; after a
// run that ended unsuccessfully and has said why already, nothing more.
TEST(FlushOutput, OutputLostAtTheEndIsAnUnsuccessfulRun) {
  for (const int status : {0, 1}) {
    FakeConsole io;
    io.console.Write("pending");
    io.sink.fail = true;
    std::vector<std::string> debug;
    const auto channel = [&](const std::string& line) { debug.push_back(line); };
    EXPECT_EQ(FlushOutput(Outside{io.console, nullptr, ".", channel}, status), 1);
    EXPECT_EQ(debug, status == 0 ? std::vector<std::string>{"gradix: the output could not be "
                                                            "written out at the end: write failed"}
                                 : std::vector<std::string>{});
  }
  FakeConsole io;
  io.console.Write("pending");
  EXPECT_EQ(FlushOutput(Outside{io.console, nullptr, ".", nullptr}, 0), 0);
  EXPECT_EQ(io.sink.writes, std::vector<std::string>{"pending"});
}

// The editor may hand an object back held by reference; at shut-down the sector fetched last is
// released only when it holds an object, in either form.
TEST(HoldsObject, AnObjectDirectlyOrByReference) {
  test_support::FakeDispatch object;
  IDispatch* pointer = &object;
  LONG integer = 7;
  struct Case {
    const char* what;
    host::Variant value;
    bool holds;
  };
  // An array, not a vector: a vector would copy each Variant, and a copy of a value held by
  // reference is the value itself.
  const Case cases[] = {
      {"empty", host::Variant(), false},
      {"integer", host::Variant::FromInteger(9), false},
      {"text", test_support::Text("sector0"), false},
      {"object", test_support::Hold(object), true},
      {"object by reference", test_support::ByReference(VT_DISPATCH, &pointer), true},
      {"integer by reference", test_support::ByReference(VT_I4, &integer), false},
  };
  for (const Case& c : cases) EXPECT_EQ(HoldsObject(c.value), c.holds) << c.what;
}

// The decimal symbol of the user's locale, read once at start-up for the version message. A
// Windows test program runs in the locale Wine started it in, which is en-US's.
TEST(ReadDecimalSymbol, TheUserLocalesSymbol) {
#ifdef _WIN32
  EXPECT_EQ(ReadDecimalSymbol(), ".");
#else
  {
    const test_support::ScopedLocale locale("C");
    EXPECT_EQ(ReadDecimalSymbol(), ".");
  }
  const test_support::ScopedLocale locale("de_DE.UTF-8");
  EXPECT_EQ(ReadDecimalSymbol(), ",");
#endif
}

}  // namespace
}  // namespace gradix
