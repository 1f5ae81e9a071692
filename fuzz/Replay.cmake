# The fuzz targets under AddressSanitizer and UndefinedBehaviorSanitizer. They need clang (clang-19 with its
# runtimes, libclang-rt-19-dev) and are built in a tree of their own, build/fuzz, holding only the vault core and the
# targets, so the rest of the build stays on g++. Each target's seed corpus is replayed as a test labelled "fuzz".
find_program(DROVANE_FUZZ_CXX NAMES clang++-19 DOC "The clang that builds the fuzz targets")
if(NOT DROVANE_FUZZ_CXX)
  message(STATUS "Fuzz targets: not built (no clang++-19)")
  return()
endif()
execute_process(COMMAND ${DROVANE_FUZZ_CXX} -print-file-name=libclang_rt.fuzzer-x86_64.a
                OUTPUT_VARIABLE fuzzer_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${fuzzer_runtime}" OR NOT EXISTS "${fuzzer_runtime}")
  message(STATUS "Fuzz targets: not built (no libFuzzer runtime for ${DROVANE_FUZZ_CXX})")
  return()
endif()
string(REGEX REPLACE "clang\\+\\+([^/]*)$" "clang\\1" fuzz_c_compiler ${DROVANE_FUZZ_CXX})

include(ExternalProject)
ExternalProject_Add(drovane-fuzz
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${DROVANE_FUZZ_CXX} -DCMAKE_C_COMPILER=${fuzz_c_compiler}
             -DCMAKE_BUILD_TYPE=None -DDROVANE_FUZZ_TREE=ON
  INSTALL_COMMAND ""
  BUILD_ALWAYS TRUE)

# Stack traces of a failing replay name files and lines when the symbolizer is there.
find_program(DROVANE_FUZZ_SYMBOLIZER NAMES llvm-symbolizer-19 DOC "Symbolizes the sanitizers' stack traces")
set(fuzz_environment "UBSAN_OPTIONS=print_stacktrace=1")
if(DROVANE_FUZZ_SYMBOLIZER)
  list(APPEND fuzz_environment "ASAN_SYMBOLIZER_PATH=${DROVANE_FUZZ_SYMBOLIZER}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Targets.cmake)
foreach(target IN LISTS DROVANE_FUZZ_TARGETS)
  # -runs=0: run every input of the corpus once, then stop.
  add_test(NAME fuzz.${target}
           COMMAND ${CMAKE_BINARY_DIR}/fuzz/fuzz/${target} -runs=0 ${CMAKE_CURRENT_LIST_DIR}/corpus/${target})
  set_tests_properties(fuzz.${target} PROPERTIES LABELS fuzz ENVIRONMENT "${fuzz_environment}")
endforeach()
