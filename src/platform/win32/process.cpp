// Console program and floating-point mode on Windows.
#include <float.h>

#include "platform/platform.h"

namespace platform {

void MarkConsoleProgram() {
  // Failures are the program's to report: no critical-error, fault or missing-file dialogs.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

void SetFloatingPointMode() {
  _fpreset();
  // 64-bit mantissa, rounding to nearest, every exception masked.
  _control87(_PC_64 | _RC_NEAR | _MCW_EM, _MCW_PC | _MCW_RC | _MCW_EM);
}

}  // namespace platform
