/*
 * Puts process-wide state (floating-point control, error mode, SIGPIPE handling) into a known
 * wrong setting, calls the platform function, and reads back what it left.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <csignal>

#include "platform/platform.h"

namespace {

#if defined(__i386__) || defined(__x86_64__)
unsigned short X87ControlWord() {
  unsigned short word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

TEST(SetFloatingPointMode, FullPrecisionNearestAndEveryExceptionMasked) {
  const unsigned short odd = 0x0C72;  // 24-bit precision, truncation, some exceptions unmasked
  __asm__ volatile("fldcw %0" : : "m"(odd));
  std::fesetround(FE_UPWARD);
  platform::SetFloatingPointMode();
  // The mask keeps the six exception masks, the precision bits and the rounding bits: 0x3F is all
  // masked, 0x300 is 64-bit precision, and zero rounding bits mean nearest.
  EXPECT_EQ(X87ControlWord() & 0x0F3F, 0x033F);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
#if defined(__x86_64__) || defined(__SSE__)
  unsigned int mxcsr;
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
  EXPECT_EQ(mxcsr & 0xFFBF, 0x1F80u);  // masked, nearest, flags cleared
#endif
  // The flags of exceptions that happened before are cleared, whichever unit holds them.
  std::feraiseexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INEXACT);
  platform::SetFloatingPointMode();
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}
#endif

#ifdef _WIN32
TEST(MarkConsoleProgram, RaisesNoDialogOfWindows) {
  // SetErrorMode returns the previous mode, so the second call both reads the result and resets
  // it.
  SetErrorMode(0);
  platform::MarkConsoleProgram();
  EXPECT_EQ(SetErrorMode(0), static_cast<UINT>(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                                                SEM_NOOPENFILEERRORBOX));
}
#endif

#ifndef _WIN32
TEST(MarkConsoleProgram, IgnoresSigpipe) {
  // Starts from the default, so SIG_IGN below can only come from the call between.
  std::signal(SIGPIPE, SIG_DFL);
  platform::MarkConsoleProgram();
  EXPECT_EQ(std::signal(SIGPIPE, SIG_DFL), SIG_IGN);
}
#endif

}  // namespace
