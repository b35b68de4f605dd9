// Each stage, or a step of one, run alone on a Run of its own against jedsim, the project's
// editor, in this process (a scenario as the fixture, its log as what the editor received) and
// a fake console.
#include "plugin/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/failure.h"
#include "host/jed.h"
#include "host/status_text.h"
#include "jedsim.h"
#include "support/fake_console.h"
#include "support/host_values.h"
#include "support/scratch_path.h"
#ifndef _WIN32
#include "support/scoped_locale.h"
#endif
#include "plugin/frame.h"
#include "plugin/surface.h"

namespace gradix {
namespace {

using test_support::FakeConsole;
using Lines = std::vector<std::string>;

// jedsim in this process. Each application object it creates serves `scenario` and writes every
// call it receives to a log file of its own, which Log reads back.
class Editor {
 public:
  explicit Editor(std::string scenario)
      : scenario_(std::move(scenario)),
        logPath_(test_support::ScratchPath("gradix_run_test",
                                           "_" + std::to_string(++made_) + ".log")) {}
  ~Editor() { std::remove(logPath_.c_str()); }
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // A new application object, as the program creates "JED.App"; a refused creation (the
  // scenario's "absent") raises the failure the program's creation raises for its status.
  host::Variant Create() const {
    IDispatch* app = nullptr;
    const HRESULT hr = jedsim::CreateApplicationFromText(
        scenario_, "stage.level", logPath_.c_str(), IID_IDispatch, reinterpret_cast<void**>(&app));
    if (FAILED(hr)) throw host::AutomationFailure(host::SystemText(hr), hr);
    VARIANT raw = test_support::raw::Make(VT_DISPATCH);
    raw.pdispVal = app;
    return host::Variant::Adopt(raw);
  }

  // The editor's factory for a Run.
  Outside::Factory Factory() const {
    return [this](const char*) { return Create(); };
  }

  // The log so far, a line an element.
  Lines Log() const {
    std::ifstream in(logPath_, std::ios::binary);
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  static inline int made_ = 0;
  std::string scenario_;
  std::string logPath_;
};

// A member's name as the program sends it, and a write of it as Calls shows one.
std::string Sent(auto member) { return std::string(member.name); }
std::string Put(jed::Property member, std::string_view value) {
  return Sent(member) + " = " + std::string(value);
}

// The calls that `log` shows on `object` ("app", "level", "sector0", "surface0.1"), in order:
// each as the name was sent (its lookup line), and a write as "NAME = VALUE" (VALUE as the log
// writes it, "&I4:3" for one by reference).
Lines Calls(const Lines& log, std::string_view object) {
  const std::string lookup = "lookup " + std::string(object) + " ";
  const std::string invoke = "invoke " + std::string(object) + " ";
  Lines calls;
  std::string sent;
  for (const std::string& line : log) {
    if (line.rfind(lookup, 0) == 0) sent = line.substr(lookup.size());
    if (line.rfind(invoke, 0) != 0) continue;
    std::string call = sent;
    const std::size_t open = line.find(" (");
    const std::size_t named = line.find(") named=-3 ");
    if (open != std::string::npos && named != std::string::npos) {
      call += " = " + line.substr(open + 2, named - open - 2);
    }
    calls.push_back(call);
  }
  return calls;
}

// The references held on `object` as each call on it arrived (the scenario's "logrefs").
std::vector<int> RefsAtCalls(const Lines& log, std::string_view object) {
  const std::string refs = "refs " + std::string(object) + " ";
  std::vector<int> counts;
  for (const std::string& line : log) {
    if (line.rfind(refs, 0) == 0) counts.push_back(std::stoi(line.substr(refs.size())));
  }
  return counts;
}

// The lines of `log` that start with `prefix`: "held " gives the objects still held when the
// application object went, with their counts; "invoke level " the calls on the level.
Lines Starting(const Lines& log, std::string_view prefix) {
  Lines found;
  for (const std::string& line : log) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

// The lines of `log` from line `from` on: what came after the `from` lines of an earlier Log.
Lines Since(const Lines& log, std::size_t from) {
  return Lines(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end());
}

// `expected` appear in `calls` in this order, whatever else stands between them: the order
// that a test is about, which a call added elsewhere in the stage does not change.
::testing::AssertionResult InOrder(const Lines& calls, const Lines& expected) {
  auto at = calls.begin();
  for (const std::string& call : expected) {
    at = std::find(at, calls.end(), call);
    if (at == calls.end()) {
      std::string all;
      for (const std::string& c : calls) all += "\n  " + c;
      return ::testing::AssertionFailure() << "\"" << call << "\" is not in order in:" << all;
    }
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// A Run on a fake console that reads `input`, with the editor's factory `factory` (none by
// default: a stage that connects is given one); the lines it writes on the debugger's channel
// are kept in `debug`.
struct Stage {
  explicit Stage(std::string input = {}, Outside::Factory factory = nullptr,
                 std::string decimalSymbol = ".")
      : io(std::move(input)),
        run(Outside{io.console, std::move(factory), std::move(decimalSymbol),
                    [this](const std::string& line) { debug.push_back(line); }}) {}

  // The run holds the application object of `editor` and its level, fetched as the connection
  // fetches them.
  void Open(const Editor& editor) {
    run.App = editor.Create();
    jed::Read(run.App, jed::app::kLevel, run.Level);
  }

  FakeConsole io;
  Lines debug;
  Run run;
};

constexpr char kNotInside[] =
    "\r\nError:\r\n"
    "This is a Jed plugin. It should only be used inside from the Jed environment.\r\n"
    "Press Enter to exit\r\n";

// A level of two sectors whose sector 1 holds one surface of normal `normal` and flags `flags`
// (scenario values), and the log shows the references of each call.
std::string OneSurface(const char* normal, const char* flags) {
  return std::string("logrefs\nsector\nsurface 0 0 1 0\nsector\nsurface ") + normal + " " + flags +
         "\n";
}
constexpr char kFloor[] = "R4:0 R4:0 R4:1";
constexpr char kWall[] = "R4:1 R4:0 R4:0";

TEST(ProcessSurface, KeepsTheFloorFlagInLineWithTheSlope) {
  using namespace jed::surface;
  struct Case {
    const char* name;
    const char* normal;
    const char* flags;
    bool removeFloorFlag;
    const char* flagsAfter;
    std::int32_t added;
    std::int32_t removed;
    Lines calls;
  };
  const std::vector<Case> cases = {
      {"a floor gains the flag", kFloor, "4", false, "I4:5", 1, 0,
       {Sent(kNormalX), Sent(kNormalY), Sent(kNormalZ), Sent(kFloorTestFlags),
        Sent(kChangedFlags), Put(kChangedFlags, "I4:5"), Sent(kRelease)}},
      {"a flagged floor is left alone", kFloor, "5", true, "I4:5", 0, 0,
       {Sent(kNormalX), Sent(kNormalY), Sent(kNormalZ), Sent(kFloorTestFlags), Sent(kRelease)}},
      {"a flagged wall loses the flag on request", kWall, "7", true, "I4:6", 0, 1,
       {Sent(kNormalX), Sent(kNormalY), Sent(kNormalZ), Sent(kFloorTestFlags),
        Sent(kChangedFlags), Put(kChangedFlags, "I4:6"), Sent(kRelease)}},
      {"a flagged wall keeps it otherwise", kWall, "7", false, "I4:7", 0, 0,
       {Sent(kNormalX), Sent(kNormalY), Sent(kNormalZ), Sent(kRelease)}},
      {"an unflagged wall is left alone", kWall, "6", true, "I4:6", 0, 0,
       {Sent(kNormalX), Sent(kNormalY), Sent(kNormalZ), Sent(kFloorTestFlags), Sent(kRelease)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor(OneSurface(c.normal, c.flags));
    Stage stage;
    auto& run = stage.run;
    stage.Open(editor);
    run.RemoveFloorFlag = c.removeFloorFlag;
    run.ProcessSurface(FloorThreshold(45), 1, 0);
    EXPECT_EQ(run.SurfacesProcessed, 1);
    EXPECT_EQ(run.FlagsAdded, c.added);
    EXPECT_EQ(run.FlagsRemoved, c.removed);
    run.App = host::Variant();  // the editor's end: what the Run still holds, and every flag
    const Lines log = editor.Log();
    EXPECT_EQ(Starting(log, "invoke level "),
              Lines{"invoke level GetSurface 1 (&I4:1, &I4:0) result => DISPATCH:surface1.0"});
    EXPECT_EQ(Calls(log, "surface1.0"), c.calls);
    EXPECT_EQ(Starting(log, "surface 1 0 flags "), Lines{"surface 1 0 flags " +
                                                         std::string(c.flagsAfter)});
    // The surface processed last stays held, with one reference.
    EXPECT_EQ(Starting(log, "held "), (Lines{"held level 1", "held surface1.0 1"}));
    // The floor test holds a reference of its own for its read, and lets it go after.
    const Lines calls = Calls(log, "surface1.0");
    const std::vector<int> refs = RefsAtCalls(log, "surface1.0");
    ASSERT_EQ(refs.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(refs[i], 1 + (calls[i] == Sent(kFloorTestFlags))) << "call " << i;
    }
  }
}

TEST(ProcessSurface, DecidesByTheThresholdItIsGiven) {
  // The walk works the threshold out from Angle once; the step itself does not look at Angle.
  for (const bool steep : {false, true}) {
    Editor editor(OneSurface("R4:0.6 R4:0 R4:0.8", "4"));  // about 36.87 degrees from the vertical
    Stage stage;
    auto& run = stage.run;
    stage.Open(editor);
    run.Angle = steep ? 90 : 0;
    run.ProcessSurface(FloorThreshold(steep ? 30 : 40), 1, 0);
    EXPECT_EQ(run.FlagsAdded, steep ? 0 : 1) << "threshold of " << (steep ? 30 : 40);
  }
}

TEST(ProcessSurface, CountersWrapPastTheLargestInteger) {
  Editor editor(OneSurface(kFloor, "4"));
  Stage stage;
  auto& run = stage.run;
  stage.Open(editor);
  run.SurfacesProcessed = 2147483647;
  run.FlagsAdded = 2147483647;
  run.ProcessSurface(FloorThreshold(45), 1, 0);
  EXPECT_EQ(run.SurfacesProcessed, -2147483647 - 1);
  EXPECT_EQ(run.FlagsAdded, -2147483647 - 1);
  EXPECT_EQ(run.FlagsRemoved, 0);
}

// The whole walk of a level of two sectors, with three surfaces and none: every surface once, in
// order, and the sector fetched last is the one the run holds (for the editor's "release" at the
// end); the sector before it was let go when it was replaced.
TEST(ProcessSurfaces, WalksEverySurfaceOfEverySectorAndHoldsTheLastSector) {
  // Flagged floors: nothing to change.
  Editor editor("sector\nsurface 0 0 1 1\nsurface 0 0 1 1\nsurface 0 0 1 1\nsector\n");
  Stage stage;
  auto& run = stage.run;
  stage.Open(editor);
  run.ProcessSurfaces();
  EXPECT_EQ(run.SurfacesProcessed, 3);
  EXPECT_EQ(run.FlagsAdded, 0);
  EXPECT_EQ(stage.io.Output(), "\r\n" + SectionHeader("WORKING") + "\r\n...");
  run.App = host::Variant();
  const Lines log = editor.Log();
  EXPECT_EQ(Starting(log, "invoke level "),
            (Lines{"invoke level Nsectors 3 () result => I4:2",
                   "invoke level getsector 1 (I4:0) result => DISPATCH:sector0",
                   "invoke level GetSurface 1 (&I4:0, &I4:0) result => DISPATCH:surface0.0",
                   "invoke level GetSurface 1 (&I4:0, &I4:1) result => DISPATCH:surface0.1",
                   "invoke level GetSurface 1 (&I4:0, &I4:2) result => DISPATCH:surface0.2",
                   "invoke level getsector 1 (I4:1) result => DISPATCH:sector1"}));
  // "nsurfaces" once a sector.
  EXPECT_EQ(Calls(log, "sector0"), Lines{Sent(jed::sector::kNsurfaces)});
  EXPECT_EQ(Calls(log, "sector1"), Lines{Sent(jed::sector::kNsurfaces)});
  EXPECT_EQ(Starting(log, "held "),
            (Lines{"held level 1", "held sector1 1", "held surface0.2 1"}));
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
  const Editor absent("absent\n");
  struct Case {
    const char* name;
    std::function<host::Variant()> create;
  };
  const Case cases[] = {
      {"no such class", [&] { return absent.Create(); }},
      {"no automation interface",
       []() -> host::Variant {
         throw host::AutomationFailure(host::SystemText(E_NOINTERFACE), E_NOINTERFACE);
       }},
      {"no memory", []() -> host::Variant { throw std::bad_alloc(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines asked;
    Stage stage("\r\nnever read\r\n", [&](const char* progId) {
      asked.emplace_back(progId);
      return c.create();
    });
    EXPECT_THROW(stage.run.ConnectToHost(), RunEnded);
    EXPECT_EQ(asked, Lines{"JED.App"});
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
    const char* version;  // as the scenario writes it
    const char* decimalSymbol;
    const char* refusal;  // nullptr: accepted
  };
  const Case cases[] = {
      {"1", "R8:1", ".", nullptr},
      {"0.85", "R8:0.85", ".", nullptr},
      {"0.8 exactly", "R8:0.8", ".", nullptr},
      {"0.8 as a float, a little above", "R4:0.8", ".", nullptr},
      {"0.75", "R8:0.75", ".", "This plugin requires Jed Version 0.8+, you have version 0.75"},
      {"0.7 as a float, shown widened", "R4:0.7", ".",
       "This plugin requires Jed Version 0.8+, you have version 0.699999988079071"},
      {"0.75 in a locale with a comma", "R8:0.75", ",",
       "This plugin requires Jed Version 0,8+, you have version 0,75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor(std::string("version ") + c.version + "\n");
    Stage stage("\r\n", editor.Factory(), c.decimalSymbol);
    if (c.refusal == nullptr) {
      stage.run.ConnectToHost();
      const Lines calls = Calls(editor.Log(), "app");
      ASSERT_GE(calls.size(), 2u);
      EXPECT_EQ(calls[0], Sent(jed::app::kVersion));
      EXPECT_EQ(calls[1], Sent(jed::app::kLevel));
      EXPECT_EQ(stage.io.Output(), "");
      continue;
    }
    EXPECT_THROW(stage.run.ConnectToHost(), RunEnded);
    EXPECT_EQ(Calls(editor.Log(), "app"),
              (Lines{Sent(jed::app::kVersion), Sent(jed::app::kVersionForMessage)}));
    EXPECT_EQ(stage.io.Output(),
              std::string("\r\nError:\r\n") + c.refusal + "\r\nPress Enter to exit\r\n");
  }
}

// The map mode found at connection is kept while the run works in map mode 1, and handed back
// by reference when the connection closes.
TEST(ConnectToHost, SavesTheMapModeAndClosingPutsItBack) {
  using namespace jed::app;
  Editor editor("mapmode 3\n");
  Stage stage({}, editor.Factory());
  stage.run.ConnectToHost();
  const Lines connected = editor.Log();
  EXPECT_TRUE(InOrder(Calls(connected, "app"), {Sent(kVersion), Sent(kLevel), Sent(kMapMode),
                                                Put(kSetMapMode, "I4:1"), Sent(kUpdateMap)}));
  EXPECT_EQ(stage.run.SavedMapMode, 3);

  stage.run.CloseConnection();
  const Lines log = editor.Log();
  EXPECT_EQ(Calls(Since(log, connected.size()), "app"),
            (Lines{Put(kSetMapMode, "&I4:3"), Sent(kUpdateMap), Sent(kRelease)}));
  stage.run.App = host::Variant();
  const Lines ended = editor.Log();
  // The run holds the level it fetched, and the editor is back in map mode 3.
  EXPECT_EQ(Starting(ended, "held "), Lines{"held level 1"});
  EXPECT_EQ(Starting(ended, "mapmode "), Lines{"mapmode I4:3"});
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

// The connection closes, on the application and on the sector fetched last where there is one,
// the report counts what the run kept, and Enter ends it.
TEST(FinishAndReport, ClosesTheConnectionAndWritesTheReport) {
  for (const bool sectorHeld : {false, true}) {
    SCOPED_TRACE(sectorHeld ? "a sector held" : "no sector fetched");
    Editor editor("sector\nsector\n");
    Stage stage;
    stage.Open(editor);
    if (sectorHeld) {
      jed::Read(stage.run.Level, jed::level::kGetSector, stage.run.Sector, {host::Arg::Int(1)});
    }
    const std::size_t opened = editor.Log().size();
    stage.run.SavedMapMode = 3;
    stage.run.SurfacesProcessed = 7;
    stage.run.FlagsAdded = 2;
    stage.run.FlagsRemoved = -2147483647 - 1;
    stage.run.FinishAndReport();
    const Lines log = Since(editor.Log(), opened);
    EXPECT_EQ(Calls(log, "app"), (Lines{Put(jed::app::kSetMapMode, "&I4:3"),
                                        Sent(jed::app::kUpdateMap), Sent(jed::app::kRelease)}));
    EXPECT_EQ(Calls(log, "sector1"),
              sectorHeld ? Lines{Sent(jed::sector::kRelease)} : Lines{});
    EXPECT_EQ(stage.io.Output(),
              "\r\n\r\n" + SectionHeader("REPORT") + "\r\n\r\n"
              "Surfaces Processed: 7.\r\n"
              "Floor Flag Added to 2 Surface(s).\r\n"
              "Floor Flag Removed from -2147483648 Surface(s).\r\n"
              "\r\nPress Enter to Exit.\r\n");
    EXPECT_EQ(stage.io.source.reads, 1);
  }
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
      "editor's exception 0x80004005 from \"jedsim\", help context 0: boom";
  const std::string unexpected = "\r\nError:\r\nUnexpected Error.\r\nPress Enter to exit\r\n";
  // A level of one sector with one floor, which the editor serves in map mode 3.
  const std::string level = "mapmode 3\nsector\nsurface 0 0 1 4\n";
  // The level's "Nsectors" fails with an exception of the editor's.
  const std::string levelFails = level + "fail level Nsectors exception boom\n";
  struct Case {
    const char* name;
    std::string scenario;
    const char* input;
    std::function<void(FakeConsole&)> arrange;
    int status;
    std::string ending;  // how the output ends
    std::string debug;   // the line on the debugger's channel; none when empty
  };
  const Case cases[] = {
      {"a complete run", level, "\r\nA\r\nN\r\n\r\n", nullptr, 0,
       "Floor Flag Added to 1 Surface(s).\r\n"
       "Floor Flag Removed from 0 Surface(s).\r\n\r\nPress Enter to Exit.\r\n",
       ""},
      {"no editor", "absent\n", "\r\n", nullptr, 1, kNotInside,
       "gradix: not inside Jed: creating \"JED.App\" failed: 0x80040154 " +
           host::SystemText(REGDB_E_CLASSNOTREG)},
      {"an editor too old", level + "version 0.75\n", "\r\n", nullptr, 1,
       "version 0.75\r\nPress Enter to exit\r\n",
       "gradix: Jed too old: \"Version\" gave R8:0.75, below 0.8"},
      {"no surface selected", level, "\r\nS\r\nN\r\n\r\n", nullptr, 1,
       "\r\nError:\r\nNo Surface Selected\r\nPress Enter to exit\r\n",
       "gradix: No Surface Selected: \"NMultiSelected\" gave I4:0"},
      {"a failed editor call", levelFails, "\r\nA\r\nN\r\n\r\n", nullptr, 1, unexpected,
       levelFailed},
      {"a failed call at connection is no missing editor", level + "fail app Version unknown\n",
       "\r\n", nullptr, 1, unexpected,
       "gradix: Unexpected Error. in ConnectToHost: \"Version\" on the application failed: "
       "0x80020006 Method 'Version' not supported by automation object"},
      {"an angle that is no number", level, "abc\r\n\r\n", nullptr, 1, unexpected,
       "gradix: Unexpected Error. in AskOptions: 'abc' is not a valid integer value"},
      {"a failure inside the last FailWith", levelFails, "\r\nA\r\nN\r\n",
       [](FakeConsole& io) {
         io.source.atEnd = [] { throw gradix::ConsoleFailure("read failed"); };
       },
       1, unexpected + "read failed\r\n", levelFailed},
      {"a failure of no known kind inside the last FailWith", levelFails, "\r\nA\r\nN\r\n",
       [](FakeConsole& io) { io.source.atEnd = [] { throw 42; }; }, 1,
       unexpected + "Unknown failure\r\n", levelFailed},
      {"output that cannot be written", level, "\r\nA\r\nN\r\n\r\n",
       [](FakeConsole& io) { io.sink.fail = true; }, 1, "",
       "gradix: Unexpected Error. in ShowBanner: write failed"},
  };
  for (const bool channelFails : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (channelFails ? ", the channel failing" : ""));
      Editor editor(c.scenario);
      FakeConsole io(c.input);
      if (c.arrange) c.arrange(io);
      Lines debug;
      const auto channel = [&](const std::string& line) {
        if (channelFails) throw std::bad_alloc();
        debug.push_back(line);
      };
      EXPECT_EQ(RunOnce(Outside{io.console, editor.Factory(), ".", channel}), c.status);
      FlushOutput(Outside{io.console, nullptr, ".", nullptr}, 0);
      std::string out;
      for (const std::string& write : io.sink.writes) out += write;
      EXPECT_GE(out.size(), c.ending.size());
      EXPECT_EQ(out.substr(out.size() - std::min(out.size(), c.ending.size())), c.ending) << out;
      EXPECT_EQ(out.find("boom"), std::string::npos);
      EXPECT_EQ(out.find("gradix:"), std::string::npos);
      if (!channelFails) {
        EXPECT_EQ(debug, c.debug.empty() ? Lines{} : Lines{c.debug});
      }
      // The Run let go of every object of the editor's: none was left held when the
      // application object went, and none is alive.
      EXPECT_EQ(Starting(editor.Log(), "held "), Lines{});
      EXPECT_EQ(jedsim::LiveObjects(), 0);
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
  const Editor editor("");
  const host::Variant app = editor.Create();
  IDispatch* pointer = host::ObjectOf(app);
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
      {"object", app, true},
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
