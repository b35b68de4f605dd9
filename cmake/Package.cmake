# The release archive of the Windows build: `cmake --build build-win32 --target package` makes
# gradix-<version>-win32.zip, with gradix.exe (stripped), README-win32.txt and LICENSE at its top
# level, and SHA256SUMS beside it. The same sources make the same archive in any folder
# (cmake/release-zip.py). Included at the end of the top-level CMakeLists.txt, once the gradix
# target exists.
if(NOT WIN32)
  return()
endif()
find_package(Python3 COMPONENTS Interpreter REQUIRED)

# The texts with Windows' line ends, which every Notepad shows.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README-win32.txt ${CMAKE_BINARY_DIR}/README-win32.txt
               @ONLY NEWLINE_STYLE WIN32)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/release/LICENSE
               @ONLY NEWLINE_STYLE WIN32)
# Earlier builds made the archive with CPack, whose files in a build folder keep the name
# `package` from any other target.
file(REMOVE ${CMAKE_BINARY_DIR}/CPackConfig.cmake ${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake)

set(staged ${CMAKE_BINARY_DIR}/release/gradix.exe)
# Made on every build of the target, so that its time is that of the commit built now. strip
# writes the time of its run into the PE header unless SOURCE_DATE_EPOCH gives one: 0 writes
# none, as the linker does.
add_custom_target(package
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/release
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
          ${CMAKE_STRIP} -o ${staged} $<TARGET_FILE:gradix>
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/release-zip.py
          --source ${PROJECT_SOURCE_DIR}
          ${CMAKE_BINARY_DIR}/gradix-${PROJECT_VERSION}-win32.zip
          ${staged} ${CMAKE_BINARY_DIR}/README-win32.txt ${CMAKE_BINARY_DIR}/release/LICENSE
  COMMENT "Making gradix-${PROJECT_VERSION}-win32.zip and SHA256SUMS"
  VERBATIM)
add_dependencies(package gradix)
