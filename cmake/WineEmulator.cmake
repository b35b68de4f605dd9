# Tests built for Windows run under Wine, in a prefix of the build's own with nothing registered
# in it (wine/plain; cmake/WineTesting.cmake makes it at build time). The emulator is one script
# written here, since test discovery hands the emulator over as a single program. Without Wine
# there is no emulator, and cmake/WineTesting.cmake registers the Windows suite as skipped.
find_program(WINE_PROGRAM NAMES wine)
if(NOT WINE_PROGRAM)
  return()
endif()
set(GRADIX_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run)
set(GRADIX_WINE_SESSION ${PROJECT_SOURCE_DIR}/scripts/wine-session)
set(GRADIX_WINE_PLAIN_PREFIX ${CMAKE_BINARY_DIR}/wine/plain)
# Test discovery runs the tests before the suite's fixtures could start the prefix's session.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine/run-plain.sh
     CONTENT "#!/bin/sh\n'${GRADIX_WINE_SESSION}' '${GRADIX_WINE_PLAIN_PREFIX}' ensure &&
exec '${GRADIX_WINE_RUN}' '${GRADIX_WINE_PLAIN_PREFIX}' \"$@\"\n")
file(CHMOD ${CMAKE_BINARY_DIR}/wine/run-plain.sh
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine/run-plain.sh)
