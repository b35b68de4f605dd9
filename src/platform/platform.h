// The operating-system layer that everything above it is written against: on Windows the real
// API, elsewhere our portable stand-in for the same names.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#else
#include "platform/portable/ole.h"
#endif
// The rounding rules of the platform's conversions, which the code above it applies too.
#include "platform/rounding.h"

namespace platform {

// Makes the process a console program whose failures never raise a dialog or a signal: no
// message box on Windows; off Windows a write to a pipe whose reader has gone is a failed write
// (ERROR_NO_DATA) instead of SIGPIPE.
void MarkConsoleProgram();

// Resets the floating-point unit to a 64-bit mantissa with rounding to nearest and every
// exception masked. Invalid operations, division by zero and overflow are detected by explicit
// checks in the code that can cause them, never by traps.
void SetFloatingPointMode();

}  // namespace platform
