# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686): the compilers and
# where to find the target's libraries. Running the tests under Wine is cmake/WineEmulator.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)

# The compilers of the win32 thread model: their runtime uses Windows' own threads where the posix
# model's links in the POSIX thread library (winpthreads), which imports functions that Windows XP
# lacks. Nothing on Windows starts a thread. The plain i686-w64-mingw32-g++ may be either model.
find_program(CMAKE_CXX_COMPILER NAMES ${TOOLCHAIN_PREFIX}-g++-win32 REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${TOOLCHAIN_PREFIX}-gcc-win32)
if(NOT CMAKE_CXX_COMPILER MATCHES "-win32$")
  message(FATAL_ERROR "This build folder was configured with ${CMAKE_CXX_COMPILER}, not the "
                      "win32 thread model's compiler: configure it afresh (cmake --fresh ...)")
endif()
find_program(CMAKE_RC_COMPILER NAMES ${TOOLCHAIN_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

