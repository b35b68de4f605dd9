// The run driver: start-up, the five stages under one catch-all, and the shut-down.
//
// Exit status: 0 after a complete run, 1 after every other (FailWith, the last-resort report,
// or output that could not be written out at the end).

#include <exception>

#include "platform/platform.h"
#include "plugin/banner.h"
#include "plugin/connection.h"
#include "plugin/console.h"
#include "plugin/fail.h"
#include "plugin/options.h"
#include "plugin/run_state.h"
#include "plugin/traversal.h"

namespace gradix {
namespace {

// Runs the stages and gives the exit status. Every failure that escapes a stage ends the run
// through FailWith with "Unexpected Error."; a failure inside that FailWith reaches the
// last-resort report, which writes the failure's own description.
int RunStages() {
  try {
    try {
      ShowBanner();
      ConnectToHost();
      AskOptions();
      ProcessSurfaces();
      FinishAndReport();
      return 0;
    } catch (const RunEnded&) {
      throw;
    } catch (...) {
      FailWith(kUnexpectedError);
    }
  } catch (const RunEnded&) {
    return 1;
  } catch (const std::exception& failure) {
    try {
      WriteLine(failure.what());
    } catch (...) {
    }
    return 1;
  } catch (...) {
    try {
      WriteLine("Unknown failure");
    } catch (...) {
    }
    return 1;
  }
}

int ShutDown(int status) {
  Surface.Clear();
  Sector.Clear();
  Level.Clear();
  App.Clear();
  OleUninitialize();
  try {
    FlushOutput();
  } catch (...) {
    status = 1;  // the end of the output is lost
  }
  return status;
}

}  // namespace
}  // namespace gradix

int main() {
  // Command-line arguments change nothing.
  platform::MarkConsoleProgram();
  platform::SetFloatingPointMode();
  gradix::ReadDecimalSymbol();
  OleInitialize(nullptr);
  return gradix::ShutDown(gradix::RunStages());
}
