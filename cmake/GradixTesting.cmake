# The Windows build's tests run under Wine (cmake/WineEmulator.cmake).
if(CMAKE_CROSSCOMPILING)
  include(WineEmulator)
endif()

# The test programs' own code (their cases, and GoogleTest where the build compiles it) is
# compiled with the build's options and then GRADIX_TEST_OPTIONS: scripts/check gives -O0 in the
# builds whose tests need no optimisation of their own. The program's code is compiled as the
# build compiles it, whatever this says.
set(GRADIX_TEST_OPTIONS "" CACHE STRING
    "Compile options of the test programs' own code, after the build's options")
if(GRADIX_FUZZ)
  # In a fuzz build that holds the tests, no fuzzer runs a test program's own code: it is
  # compiled without the coverage instrumentation, and its libraries keep theirs.
  list(APPEND GRADIX_TEST_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()

# GoogleTest: the installed package natively; for the Windows cross build, built from
# Debian's googletest sources with the cross compiler. Without it the tests are off, and the
# program builds with a compiler and CMake alone.
if(WIN32)
  set(GRADIX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
  set(GTest_FOUND FALSE)
  if(NOT CMAKE_DISABLE_FIND_PACKAGE_GTest AND EXISTS ${GRADIX_GTEST_SOURCE}/CMakeLists.txt)
    set(GTest_FOUND TRUE)
  endif()
else()
  find_package(GTest)
endif()
if(NOT GTest_FOUND)
  message(STATUS "GoogleTest not found: the tests are off (scripts/check installs what the tests "
                 "need, then builds and runs them)")
  set(GRADIX_TESTS OFF)
  return()
endif()
if(WIN32)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GRADIX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The cross compiler's win32 thread model has no std::mutex: GoogleTest's Notification is ours,
  # read before any other header by GoogleTest's sources and by every test program (below).
  set(GRADIX_GTEST_PRELUDE ${PROJECT_SOURCE_DIR}/tests/gtest_notification_win32.h)
  target_compile_options(gtest PRIVATE "SHELL:-include ${GRADIX_GTEST_PRELUDE}"
                                       ${GRADIX_TEST_OPTIONS})
  target_compile_definitions(gtest PRIVATE GRADIX_GTEST_NOTIFICATION_BODY)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
  endif()
  # The test programs' main is ours: the tests begin once GoogleTest's own thread runs.
  add_library(gradix_gtest_main STATIC ${PROJECT_SOURCE_DIR}/tests/gtest_main_win32.cpp)
  target_link_libraries(gradix_gtest_main PUBLIC gtest)
  target_compile_options(gradix_gtest_main PRIVATE "SHELL:-include ${GRADIX_GTEST_PRELUDE}"
                                                   ${GRADIX_TEST_OPTIONS})
  set(GRADIX_GTEST_MAIN gradix_gtest_main)
else()
  set(GRADIX_GTEST_MAIN GTest::gtest_main)
endif()
include(GoogleTest)

# Bounds, in seconds (CTest's TIMEOUT), of every test: one that waits on a pipe, a terminal or a
# child ends with a failure within its own bound, far below the suite's, instead of holding the
# suite up. Each is many times the longest run measured (15 cores with 8 tests at a time, and 2
# cores with 2 at a time), so that it holds on a loaded machine of 2 cores:
#   UNIT        one GoogleTest case, natively or under Wine: under half a second, 2.2 s under
#               the sanitizers
#   SCRIPT      a transcript file or a hardening script run natively: a second at most, 2.6 s
#               under the sanitizers
#   WINE        a step of the Wine suite (a session, a registration, a check, the probe): a second
#   WINE_CASES  a transcript file or a hardening script under Wine: up to 90 s (the case files
#               against jedsim.exe, which wait on the editor's process more than they compute:
#               as long on 2 cores); scripts/release twice: 13 s
# The runners bound each run of the program as well (tests/transcript.py, tests/hardening/),
# and say which run hung.
set(GRADIX_TIMEOUT_UNIT 60)
set(GRADIX_TIMEOUT_SCRIPT 300)
set(GRADIX_TIMEOUT_WINE 120)
set(GRADIX_TIMEOUT_WINE_CASES 900)

# gradix_add_skipped_test(NAME REASON): a test that cannot run here, so that CTest reports it as
# not run, with its reason, where it would otherwise be missing without a word.
function(gradix_add_skipped_test name reason)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
endfunction()

# GoogleTest's header, precompiled once for the test programs of a folder and the folders below it
# (once per set of the folders' compile definitions, which the header must be compiled with): it
# is most of what a small test file compiles. GCC 12 loses, for code it inlines from a
# precompiled header, the mark of the system headers under which it keeps quiet about the middle
# end's checks of std::string's copies: they are left out of the test programs that GCC compiles
# with it. clang, which compiles the same tests under the sanitizers, keeps its own checks, and
# ASan checks every access.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/gradix_test_pch.cpp CONTENT "")
set(GRADIX_TEST_PCH_OPTIONS ${GRADIX_TEST_OPTIONS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND GRADIX_TEST_PCH_OPTIONS -Wno-array-bounds -Wno-stringop-overflow
                                      -Wno-stringop-overread)
endif()

# gradix_test_pch(VARIABLE): the target whose precompiled header the test programs of the current
# folder use, made on first use.
function(gradix_test_pch variable)
  get_directory_property(definitions COMPILE_DEFINITIONS)
  string(MD5 key "${definitions}")
  string(SUBSTRING ${key} 0 8 key)
  set(pch gradix_test_pch_${key})
  if(NOT TARGET ${pch})
    add_library(${pch} OBJECT ${CMAKE_BINARY_DIR}/gradix_test_pch.cpp)
    target_link_libraries(${pch} PRIVATE GTest::gtest)
    target_precompile_headers(${pch} PRIVATE ${GRADIX_GTEST_PRELUDE} <gtest/gtest.h>)
    target_compile_options(${pch} PRIVATE ${GRADIX_TEST_PCH_OPTIONS})
  endif()
  set(${variable} ${pch} PARENT_SCOPE)
endfunction()

# gradix_add_test(NAME [GNU] SOURCES... LIBS ...): one GoogleTest executable registered with
# CTest. GNU: compiled with the GNU extensions of C++, and so without the precompiled header,
# which is made for standard C++.
function(gradix_add_test name)
  cmake_parse_arguments(T "GNU" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${GRADIX_GTEST_MAIN})
  if(T_GNU)
    set_target_properties(${name} PROPERTIES CXX_EXTENSIONS ON)
    target_compile_options(${name} PRIVATE ${GRADIX_TEST_OPTIONS})
    if(GRADIX_GTEST_PRELUDE)
      target_compile_options(${name} PRIVATE "SHELL:-include ${GRADIX_GTEST_PRELUDE}")
    endif()
  else()
    gradix_test_pch(pch)
    target_precompile_headers(${name} REUSE_FROM ${pch})
    target_compile_options(${name} PRIVATE ${GRADIX_TEST_PCH_OPTIONS})
  endif()
  # A native test sets the user's locale it needs itself (ScopedLocale). A Windows program cannot:
  # its user locale is the one Wine takes from the environment it starts in, so every Windows
  # unit test starts in the C locale, which stands for en-US.
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES LABELS "unit;${T_LABELS}" TIMEOUT ${GRADIX_TIMEOUT_UNIT})
  elseif(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under Wine, in the session of the prefix the emulator runs them in (cmake/WineTesting.cmake),
    # one at a time: Wine now and then ended one of several test programs that exit together in
    # one prefix with a crash of its own, after the test had passed (a thread of GoogleTest's
    # still starting as the program ended, which tests/gtest_main_win32.cpp now prevents).
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES LABELS "unit;${T_LABELS}" ENVIRONMENT LC_ALL=C
                                    FIXTURES_REQUIRED wine_session_plain
                                    RESOURCE_LOCK wine_plain TIMEOUT ${GRADIX_TIMEOUT_UNIT})
  endif()
endfunction()
