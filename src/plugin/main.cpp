// The run driver: start-up, one Run with its five stages under one catch-all, and the shut-down.
//
// Exit status: 0 after a complete run, 1 after every other (FailWith, the last-resort report,
// or output that could not be written out at the end).

#include <exception>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "plugin/console.h"
#include "plugin/fail.h"
#include "plugin/run.h"

namespace gradix {
namespace {

// Runs the stages and gives the exit status. Every failure that escapes a stage ends the run
// through FailWith with "Unexpected Error."; a failure inside that FailWith reaches the
// last-resort report, which writes the failure's own description.
int RunStages(Run& run) {
  try {
    try {
      run.ShowBanner();
      run.ConnectToHost();
      run.AskOptions();
      run.ProcessSurfaces();
      run.FinishAndReport();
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

// The run's holds on the editor's objects go with the run, while COM is still initialised.
int RunOnce(std::string decimalSymbol) {
  Run run(std::move(decimalSymbol));
  return RunStages(run);
}

int ShutDown(int status) {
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
  std::string decimalSymbol = gradix::ReadDecimalSymbol();
  OleInitialize(nullptr);
  return gradix::ShutDown(gradix::RunOnce(std::move(decimalSymbol)));
}
