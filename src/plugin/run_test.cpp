// Each stage, or a step of one, run alone on a Run of its own against a fake editor and a fake
// console.
#include "plugin/run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/jed.h"
#include "support/fake_console.h"
#include "support/fake_dispatch.h"
#include "support/host_values.h"
#include "plugin/banner.h"
#include "plugin/surface.h"

namespace gradix {
namespace {

using test_support::FakeConsole;
using test_support::FakeDispatch;

// A Run on a fake console that reads `input`.
struct Stage {
  explicit Stage(std::string input = {}) : io(std::move(input)) {}
  FakeConsole io;
  Run run{io.console, "."};
};

// A member's name as the program sends it.
std::string NameOf(auto member) { return std::string(member.name); }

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
    level_.members = {{NameOf(jed::level::GetSurface), 1}};
    level_.onInvoke = [this](DISPPARAMS&, VARIANT* result, EXCEPINFO&) {
      surface_.AddRef();
      result->vt = VT_DISPATCH;
      result->pdispVal = &surface_;
    };
    surface_.members = {{NameOf(jed::surface::NormalX), NormalX},
                        {NameOf(jed::surface::NormalY), NormalY},
                        {NameOf(jed::surface::NormalZ), NormalZ},
                        {NameOf(jed::surface::FloorTestFlags), FloorTestFlags},
                        {NameOf(jed::surface::ChangedFlags), ChangedFlags},
                        {NameOf(jed::surface::Release), Release}};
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
        case NormalX: result->vt = VT_R4; result->fltVal = normal_.x; break;
        case NormalY: result->vt = VT_R4; result->fltVal = normal_.y; break;
        case NormalZ: result->vt = VT_R4; result->fltVal = normal_.z; break;
        case FloorTestFlags:
        case ChangedFlags: result->vt = VT_I4; result->lVal = flags; break;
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
  level.members = {{NameOf(jed::level::Nsectors), 1},
                   {NameOf(jed::level::GetSector), 2},
                   {NameOf(jed::level::GetSurface), 3}};
  level.onInvoke = [&](DISPPARAMS& params, VARIANT* result, EXCEPINFO&) {
    switch (level.invokes.back().id) {
      case 1: result->vt = VT_I4; result->lVal = 2; break;
      case 2: {
        FakeDispatch& sector = sectors[params.rgvarg[0].lVal];
        sector.AddRef();
        result->vt = VT_DISPATCH;
        result->pdispVal = &sector;
        break;
      }
      case 3:  // the sector index is the first argument, so the last slot
        fetched.emplace_back(*params.rgvarg[1].plVal, *params.rgvarg[0].plVal);
        surface.AddRef();
        result->vt = VT_DISPATCH;
        result->pdispVal = &surface;
        break;
      default: break;
    }
  };
  for (FakeDispatch& sector : sectors) sector.members = {{NameOf(jed::sector::Nsurfaces), 1}};
  sectors[0].value.vt = VT_I4;
  sectors[0].value.lVal = 3;
  sectors[1].value.vt = VT_I4;
  sectors[1].value.lVal = 0;
  // A flagged floor: its normal and its flags all answer 1.
  surface.members = {{NameOf(jed::surface::NormalX), 1},
                     {NameOf(jed::surface::NormalY), 2},
                     {NameOf(jed::surface::NormalZ), 3},
                     {NameOf(jed::surface::FloorTestFlags), 4},
                     {NameOf(jed::surface::Release), 5}};
  surface.value.vt = VT_I4;
  surface.value.lVal = 1;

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

// No editor answers "JED.App" in this test program: the run ends through FailWith with the
// message of a plug-in started outside the editor, after one line is read.
TEST(ConnectToHost, WithoutTheEditorEndsTheRunWithItsOwnMessage) {
  Stage stage("\r\nnever read\r\n");
  EXPECT_THROW(stage.run.ConnectToHost(), RunEnded);
  EXPECT_EQ(stage.io.Output(),
            "\r\nError:\r\n"
            "This is a Jed plugin. It should only be used inside from the Jed environment.\r\n"
            "Press Enter to exit\r\n");
  EXPECT_FALSE(HoldsObject(stage.run.App));
  std::string rest;
  stage.io.console.ReadLine(rest);
  EXPECT_EQ(rest, "never read") << "FailWith reads one line";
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
  app.members = {{NameOf(jed::app::SetMapMode), 1},
                 {NameOf(jed::app::UpdateMap), 2},
                 {NameOf(jed::app::Release), 3}};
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

// The editor may hand an object back held by reference; at shut-down the sector fetched last is
// released only when it holds an object, in either form.
TEST(HoldsObject, AnObjectDirectlyOrByReference) {
  test_support::FakeDispatch object;
  IDispatch* pointer = &object;
  LONG integer = 7;
  const auto byReference = [](VARTYPE vt, void* target) {
    VARIANT raw;
    std::memset(&raw, 0, sizeof raw);
    raw.vt = static_cast<VARTYPE>(vt | VT_BYREF);
    raw.byref = target;
    return host::Variant::Adopt(raw);
  };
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
      {"object by reference", byReference(VT_DISPATCH, &pointer), true},
      {"integer by reference", byReference(VT_I4, &integer), false},
  };
  for (const Case& c : cases) EXPECT_EQ(HoldsObject(c.value), c.holds) << c.what;
}

}  // namespace
}  // namespace gradix
