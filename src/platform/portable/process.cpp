// Console program and floating-point mode off Windows.
#include <cfenv>
#include <csignal>

#include "platform/platform.h"

namespace platform {

void MarkConsoleProgram() {
  // A write to a pipe whose reader has gone then fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
}

void SetFloatingPointMode() {
  // The default environment: rounding to nearest, every exception masked and cleared; on x86
  // the x87 unit's default control word, 0x037F, which has the 64-bit mantissa too, and on
  // x86-64 the SSE unit reset as well.
  std::fesetenv(FE_DFL_ENV);
}

}  // namespace platform
