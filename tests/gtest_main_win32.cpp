// The test programs' main in the Windows cross build: GoogleTest's own, but that the tests begin
// only once GoogleTest's own thread runs.
//
// GoogleTest keeps each thread's test state in a registry, and on Windows starts, for every
// thread that first touches that state, a thread that waits for the other's end: for the main
// thread, as its first test begins. Wine 8.0 kills a process that ends while one of its threads
// is still starting, with a segmentation fault: a test of a millisecond ended its program so,
// after "[  PASSED  ]", about once in a hundred runs on a loaded machine. Here that thread is
// started before the tests, and they begin once it runs: once the loader has called the
// program's TLS callback in it, which it does in every new thread before its own code.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Set once a thread other than the main one has started.
HANDLE gThreadStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);

void NTAPI OnThread(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
  if (reason == DLL_THREAD_ATTACH && gThreadStarted != nullptr) SetEvent(gThreadStarted);
}

// How long the tests wait for that thread at most: a loaded machine starts it in milliseconds.
constexpr DWORD kStartBound = 10000;

}  // namespace

// The MinGW runtime's TLS directory calls every callback placed between .CRT$XLA and .CRT$XLZ.
extern "C" {
__attribute__((section(".CRT$XLF"), used)) PIMAGE_TLS_CALLBACK gradixOnThread = OnThread;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  {
    // GoogleTest's test state of this thread, touched first here: its thread starts.
    const testing::ScopedTrace first(__FILE__, __LINE__, "");
  }
  WaitForSingleObject(gThreadStarted, kStartBound);
  return RUN_ALL_TESTS();
}
