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
  // The default environment: rounding to nearest, every exception masked and cleared, and on
  // x86-64 the SSE unit reset too.
  std::fesetenv(FE_DFL_ENV);
#if defined(__i386__) || defined(__x86_64__)
  // x87: every exception masked (0x3F), 64-bit mantissa (0x300), rounding to nearest (0).
  const unsigned short control = 0x037F;
  __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}

}  // namespace platform
