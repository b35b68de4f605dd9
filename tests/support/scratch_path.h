// Paths for the scratch files of a test program (a log, a scenario): in GoogleTest's temporary
// folder, named by the current test and the process, so that the same test of another build,
// run at the same time (a mutation sweep runs several), never writes the same file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#ifdef _WIN32
#include "platform/platform.h"
#else
#include <unistd.h>
#endif

namespace test_support {

// "<temporary folder><stem>_<test>_<process><suffix>".
inline std::string ScratchPath(std::string_view stem, std::string_view suffix) {
#ifdef _WIN32
  const unsigned long process = GetCurrentProcessId();
#else
  const long process = static_cast<long>(getpid());
#endif
  return ::testing::TempDir() + std::string(stem) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
         std::to_string(process) + std::string(suffix);
}

}  // namespace test_support
