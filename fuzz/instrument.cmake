# The fuzz build: every library is compiled with libFuzzer's coverage instrumentation, and with
# ASan and UBSan as every target of the build (GRADIX_FUZZ implies GRADIX_SANITIZE), so that the
# fuzz targets in this directory find memory faults and undefined behaviour anywhere in the code
# they reach. Needs clang (libFuzzer is part of its runtime). The same build may hold the tests,
# which then run under the sanitizers; no fuzzer runs their code, which is compiled without the
# coverage instrumentation (cmake/GradixTesting.cmake).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "GRADIX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link)
