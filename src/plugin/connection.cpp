// The connection to the editor: ConnectToHost attaches to it; CloseConnection, the first half of
// FinishAndReport, lets go of it at the end of a complete run.
#include <string>

#include "host/jed.h"
#include "plugin/diagnostics.h"
#include "plugin/number_format.h"
#include "plugin/run.h"

namespace gradix {

namespace {

constexpr char kNotInsideJed[] =
    "This is a Jed plugin. It should only be used inside from the Jed environment.";

}  // namespace

void Run::ConnectToHost() {
  bool created = false;
  try {
    App = host::CreateAutomationObject(jed::kProgId);
    created = true;
  } catch (...) {
    // Whatever went wrong (no such class, no server, no automation interface, no memory), the
    // plug-in was not started from the editor; the debugger's channel says what it was. The
    // message is written outside the handler.
    const std::exception_ptr failure = std::current_exception();
    Diagnose([&] {
      return std::string("gradix: not inside Jed: creating \"") + jed::kProgId + "\" failed: " +
             Explain(failure);
    });
  }
  if (!created) FailWith(kNotInsideJed);

  host::Variant version;
  jed::Read(App, jed::app::Version, version);
  if (host::Compare(version, host::Variant::FromReal(RequiredHostVersion)) ==
      host::Ordering::Less) {
    std::string message = "This plugin requires Jed Version ";
    message += FormatGeneral(RequiredHostVersion, 2, decimalSymbol);
    message += "+, you have version ";
    host::Variant shown;  // the version compared stays for the debugger's channel
    jed::Read(App, jed::app::VersionForMessage, shown);
    message += FormatGeneral(host::ToReal(shown), 15, decimalSymbol);
    Diagnose([&] {
      return "gradix: Jed too old: \"" + std::string(jed::app::Version.name) + "\" gave " +
             DescribeValue(version) + ", below " + FormatGeneral(RequiredHostVersion, 2, ".");
    });
    FailWith(message);
  }

  jed::Read(App, jed::app::Level, Level);

  host::Variant mapMode;
  jed::Read(App, jed::app::MapMode, mapMode);
  SavedMapMode = host::ToInteger(mapMode);
  jed::Write(App, jed::app::SetMapMode, host::Arg::Int(1));
  jed::Call(App, jed::app::UpdateMap);
}

void Run::CloseConnection() {
  jed::Write(App, jed::app::SetMapMode, host::Arg::IntRef(SavedMapMode));
  jed::Call(App, jed::app::UpdateMap);
  if (HoldsObject(Sector)) jed::Call(Sector, jed::sector::Release);
  jed::Call(App, jed::app::Release);
}

}  // namespace gradix
