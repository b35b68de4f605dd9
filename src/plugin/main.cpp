// The process's start-up and shut-down around one run (run.cpp), on the process's standard input
// and output and the editor that "JED.App" names.

#include "host/automation.h"
#include "platform/platform.h"
#include "plugin/console.h"
#include "plugin/diagnostics.h"
#include "plugin/run.h"

int main() {
  // Command-line arguments change nothing.
  platform::MarkConsoleProgram();
  platform::SetFloatingPointMode();
  gradix::StandardInput input;
  gradix::StandardOutput output;
  gradix::Console console(input, output);
  const gradix::Outside outside{console, host::CreateAutomationObject,
                                gradix::ReadDecimalSymbol(), gradix::WriteDebugLine};
  OleInitialize(nullptr);
  const int status = gradix::RunOnce(outside);
  OleUninitialize();
  return gradix::FlushOutput(outside, status);
}
