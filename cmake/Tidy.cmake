# The `tidy` target: clang-tidy on the program's and jedsim's own sources (src/ and standin/,
# tests left out) with this build's compile commands, as scripts/check runs it:
#     cmake --preset native && cmake --build --preset native --target tidy
# A native build only (clang-tidy reads the compile commands of the host's compiler); it needs
# the compile commands (CMAKE_EXPORT_COMPILE_COMMANDS, on in the `native` preset) and
# run-clang-tidy. Where either is missing the target says so and fails.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
find_program(GRADIX_RUN_CLANG_TIDY run-clang-tidy)
find_package(Python3 COMPONENTS Interpreter)
if(NOT CMAKE_EXPORT_COMPILE_COMMANDS)
  set(missing "this build has no compile commands: configure it with "
              "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON (cmake --preset native)")
elseif(NOT GRADIX_RUN_CLANG_TIDY)
  set(missing "run-clang-tidy is not installed (sudo apt-get install clang-tidy)")
elseif(NOT Python3_Interpreter_FOUND)
  set(missing "no Python 3 interpreter")
endif()
if(missing)
  string(JOIN "" missing ${missing})
  add_custom_target(tidy
    COMMAND ${CMAKE_COMMAND} -E echo "tidy: ${missing}"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
  return()
endif()
add_custom_target(tidy
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tidy.py ${GRADIX_RUN_CLANG_TIDY}
          ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}
  COMMENT "clang-tidy on src/ and standin/"
  USES_TERMINAL
  VERBATIM)
