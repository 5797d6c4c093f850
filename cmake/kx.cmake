# Shared build rules for the kx-* libraries.

set(KX_WARNINGS -Wall -Wextra -Wpedantic -Werror)
# Floating point stays strict IEEE binary64 wherever it is used.
set(KX_FLAGS -ffp-contract=off -fno-fast-math)

if(KX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# kx_library(<name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# Builds kx-<name> from src/*.cpp with include/ public; alias kx::<name>.
function(kx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
  add_library(kx-${name} STATIC ${sources})
  add_library(kx::${name} ALIAS kx-${name})
  target_include_directories(kx-${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
                                        PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_compile_options(kx-${name} PRIVATE ${KX_WARNINGS} ${KX_FLAGS})
  target_link_libraries(kx-${name} PUBLIC fmt::fmt ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# kx_tests(<name> [DEPS <targets>...])
# One GoogleTest executable kx-<name>-tests from tests/*_test.cpp, registered with CTest.
function(kx_tests name)
  if(NOT KX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(kx-${name}-tests ${sources})
  target_include_directories(kx-${name}-tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests"
                                                      "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_compile_options(kx-${name}-tests PRIVATE ${KX_WARNINGS} ${KX_FLAGS})
  target_link_libraries(kx-${name}-tests PRIVATE kx::${name} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME kx-${name} COMMAND kx-${name}-tests --gtest_brief=1)
  set_tests_properties(kx-${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# kx_benchmarks(<name> [DEPS <targets>...])
# One Google Benchmark executable kx-<name>-bench from benchmarks/*_bench.cpp.
function(kx_benchmarks name)
  if(NOT KX_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/*_bench.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(kx-${name}-bench ${sources})
  target_compile_options(kx-${name}-bench PRIVATE ${KX_WARNINGS} ${KX_FLAGS})
  target_link_libraries(kx-${name}-bench PRIVATE kx::${name} ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
