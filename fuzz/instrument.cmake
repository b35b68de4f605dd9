# The fuzz build: every library is compiled with libFuzzer's coverage instrumentation and with
# ASan and UBSan, so that the fuzz targets in this directory find memory faults and undefined
# behaviour anywhere in the code they reach. Needs clang (libFuzzer is part of its runtime).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "GRADIX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
