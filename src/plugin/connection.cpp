// The connection to the editor: ConnectToHost attaches to it; CloseConnection, the first half of
// FinishAndReport, lets go of it at the end of a complete run.
#include <string>

#include "host/jed.h"
#include "plugin/diagnostics.h"
#include "plugin/number_format.h"
#include "plugin/run.h"

namespace gradix {

namespace {

// The lowest editor version the plug-in works with. Named like the run's state it goes with
// (run.h), not as the project names its constants.
// NOLINTNEXTLINE(readability-identifier-naming)
constexpr double RequiredHostVersion = 0.8;

constexpr char kNotInsideJed[] =
    "This is a Jed plugin. It should only be used inside from the Jed environment.";

}  // namespace

void Run::ConnectToHost() {
  bool created = false;
  try {
    App = outside.createObject(jed::kProgId);
    created = true;
  } catch (...) {
    // Whatever went wrong (no such class, no server, no automation interface, no memory), the
    // plug-in was not started from the editor; the debugger's channel says what it was. The
    // message is written outside the handler.
    const std::exception_ptr failure = std::current_exception();
    outside.Diagnose([&] {
      return std::string("gradix: not inside Jed: creating \"") + jed::kProgId + "\" failed: " +
             Explain(failure);
    });
  }
  if (!created) FailWith(kNotInsideJed);

  host::Variant version;
  jed::Read(App, jed::app::kVersion, version);
  if (UseValue(App, jed::app::kVersion.name, version, [&] {
        return host::Compare(version, host::Variant::FromReal(RequiredHostVersion));
      }) == host::Ordering::Less) {
    std::string message = "This plugin requires Jed Version ";
    message += FormatGeneral(RequiredHostVersion, 2, outside.decimalSymbol);
    message += "+, you have version ";
    host::Variant shown;  // the version compared stays for the debugger's channel
    jed::Read(App, jed::app::kVersionForMessage, shown);
    const double shownVersion = UseValue(App, jed::app::kVersionForMessage.name, shown,
                                         [&] { return host::ToReal(shown); });
    message += FormatGeneral(shownVersion, 15, outside.decimalSymbol);
    outside.Diagnose([&] {
      return "gradix: Jed too old: " + DescribeRead(jed::app::kVersion.name, version) +
             ", below " + FormatGeneral(RequiredHostVersion, 2, ".");
    });
    FailWith(message);
  }

  jed::Read(App, jed::app::kLevel, Level);

  host::Variant mapMode;
  jed::Read(App, jed::app::kMapMode, mapMode);
  SavedMapMode =
      UseValue(App, jed::app::kMapMode.name, mapMode, [&] { return host::ToInteger(mapMode); });
  jed::Write(App, jed::app::kSetMapMode, host::Arg::Int(1));
  jed::Call(App, jed::app::kUpdateMap);
}

void Run::CloseConnection() {
  jed::Write(App, jed::app::kSetMapMode, host::Arg::IntRef(SavedMapMode));
  jed::Call(App, jed::app::kUpdateMap);
  if (HoldsObject(Sector)) jed::Call(Sector, jed::sector::kRelease);
  jed::Call(App, jed::app::kRelease);
}

}  // namespace gradix
