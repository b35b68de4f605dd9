# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686).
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

# Tests built for Windows run under Wine, in a prefix of the build's own with nothing registered
# in it (wine/plain; cmake/WineTesting.cmake makes it at build time). The emulator is one script
# written here, since test discovery hands the emulator over as a single program.
find_program(WINE_PROGRAM NAMES wine)
if(WINE_PROGRAM)
  set(GRADIX_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
  cmake_path(NORMAL_PATH GRADIX_WINE_RUN)
  set(GRADIX_WINE_SESSION ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-session)
  cmake_path(NORMAL_PATH GRADIX_WINE_SESSION)
  set(GRADIX_WINE_PLAIN_PREFIX ${CMAKE_BINARY_DIR}/wine/plain)
  # Test discovery runs the tests before the suite's fixtures could start the prefix's session.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine/run-plain.sh
       CONTENT "#!/bin/sh\n'${GRADIX_WINE_SESSION}' '${GRADIX_WINE_PLAIN_PREFIX}' ensure &&
exec '${GRADIX_WINE_RUN}' '${GRADIX_WINE_PLAIN_PREFIX}' \"$@\"\n")
  file(CHMOD ${CMAKE_BINARY_DIR}/wine/run-plain.sh
       PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                   WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine/run-plain.sh)
endif()
