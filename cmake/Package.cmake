# The release archive of the Windows build: `cmake --build build-win32 --target package` makes
# gradix-<version>-win32.zip with gradix.exe and README-win32.txt at its top level. Only the
# `gradix` install component goes into it, so nothing of jedsim (or of any test) can. Included
# at the end of the top-level CMakeLists.txt, once the gradix target exists.
if(NOT WIN32)
  return()
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/README-win32.txt ${CMAKE_BINARY_DIR}/README-win32.txt
               @ONLY NEWLINE_STYLE WIN32)
install(TARGETS gradix RUNTIME DESTINATION . COMPONENT gradix)
install(FILES ${CMAKE_BINARY_DIR}/README-win32.txt DESTINATION . COMPONENT gradix)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME gradix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME gradix-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};gradix;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Gradix: floor flags by slope for the JED level editor")
include(CPack)
