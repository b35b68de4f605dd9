// The process's start-up and shut-down around one run (run.cpp).

#include <string>
#include <utility>

#include "platform/platform.h"
#include "plugin/run.h"

int main() {
  // Command-line arguments change nothing.
  platform::MarkConsoleProgram();
  platform::SetFloatingPointMode();
  gradix::RunDriver driver(gradix::ReadDecimalSymbol());
  OleInitialize(nullptr);
  const int status = driver.RunOnce();
  OleUninitialize();
  return driver.FlushOutput(status);
}
