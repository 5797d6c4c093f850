# Shared build rules for the kx-* libraries.

set(KX_WARNINGS -Wall -Wextra -Wpedantic -Werror)
# Floating point stays strict IEEE binary64 wherever it is used.
set(KX_FLAGS -ffp-contract=off -fno-fast-math)

# Where the seed programs write the corpora that the fuzz replays read.
set(KX_FUZZ_SEEDS "${CMAKE_BINARY_DIR}/fuzz-seeds")

if(KX_FUZZ)
  # Everything is instrumented for libFuzzer's coverage; the fuzz targets link
  # its driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# clang builds the fuzz targets and the sanitized configuration. libstdc++ 12's
# std::expected needs conditionally trivial destructors, which clang has from
# version 16 but reports through an older __cpp_concepts value, so the value is
# raised to what it supports.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-Wno-builtin-macro-redefined -U__cpp_concepts -D__cpp_concepts=202002L)
endif()

if(KX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Unity builds: with KX_UNITY each library and benchmark program compiles its
# sources in batches of about KX_UNITY_BATCH files, and each test program and
# each library named in KX_HEADER_BOUND_LIBRARIES in batches of about
# KX_UNITY_TEST_BATCH files, one translation unit per batch, which parses the
# shared headers (and instantiates the shared templates) once per batch
# instead of once per file. Most of a test batch's time goes to its headers,
# and so does most of the client library's (whose pages the sanitized
# configuration compiles unoptimised), so the presets give them batches four
# times larger: two client test batches of sixteen compile as one in 62 % of
# their time with clang, two client library batches in 77 % (85 % with g++
# at -O2). The other libraries' time goes to the optimiser, which larger
# batches save little of. A file's batch comes from a hash of its path, so
# the others stay where they are until the number of batches changes, which
# can bring two files' file-local names together: the clash is mended by
# renaming one of them. Files listed in cmake/unity-exclude.txt compile alone,
# as do files with their own compile definitions or options.
#
# The batch files are written here rather than by CMake's own unity builds so
# that they include their sources by relative paths: a fresh clone elsewhere on
# the machine then compiles the same text, and the compiler cache serves it.
set(KX_UNITY_BATCH 16 CACHE STRING "Files per unity batch")
set(KX_UNITY_TEST_BATCH 16 CACHE STRING "Files per unity batch of a test program")
set(KX_HEADER_BOUND_LIBRARIES "" CACHE STRING
    "Libraries (names without kx-) whose unity batches are sized like the test programs'")
file(STRINGS "${CMAKE_SOURCE_DIR}/cmake/unity-exclude.txt" KX_UNITY_EXCLUDE REGEX "^[^#]")

function(kx_unity target batch)
  if(KX_UNITY)
    # The batches are written once the folder has set every source's properties.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL kx_unity_batches [[${target}]] [[${batch}]] [[${ARGN}]])")
  endif()
endfunction()

# A number of batches given as <groups> stays the same whatever the target's
# sources: a file then keeps its batch while others leave the target.
function(kx_unity_batches target batch groups)
  get_target_property(sources ${target} SOURCES)
  set(batched)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${source}")
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${source}" generated)
    if(source MATCHES "\\.cpp$" AND NOT generated AND NOT relative MATCHES "^\\.\\./"
       AND NOT relative IN_LIST KX_UNITY_EXCLUDE)
      list(APPEND batched "${relative}")
    endif()
  endforeach()
  list(LENGTH batched count)
  if(NOT groups)
    math(EXPR groups "(${count} + ${batch} - 1) / ${batch}")
  endif()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}")
  foreach(relative IN LISTS batched)
    set(source "${CMAKE_SOURCE_DIR}/${relative}")
    get_source_file_property(definitions "${source}" COMPILE_DEFINITIONS)
    get_source_file_property(options "${source}" COMPILE_OPTIONS)
    if(definitions OR options)
      continue()
    endif()
    string(MD5 hash "${relative}")
    string(SUBSTRING "${hash}" 0 7 hash)
    math(EXPR group "0x${hash} % ${groups}")
    file(RELATIVE_PATH included "${dir}" "${source}")
    string(APPEND batch_${group} "#include \"${included}\"\n")
    list(APPEND used ${group})
    set_source_files_properties("${source}" PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  list(REMOVE_DUPLICATES used)
  foreach(group IN LISTS used)
    file(CONFIGURE OUTPUT "${dir}/batch${group}.cpp" CONTENT "// Generated: one unity batch.\n${batch_${group}}")
    target_sources(${target} PRIVATE "${dir}/batch${group}.cpp")
  endforeach()
endfunction()

# The module folders of a target: MODULES names them relative to the current
# source folder; without it the target is the current folder alone.
function(kx_module_dirs out)
  set(dirs)
  foreach(module IN LISTS ARGN)
    set(dir "${module}/")
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
    list(APPEND dirs "${dir}")
  endforeach()
  if(NOT dirs)
    set(dirs "${CMAKE_CURRENT_SOURCE_DIR}/")
  endif()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# The files matching <pattern> under <sub> of each module folder.
function(kx_module_glob out sub pattern)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}${sub}/${pattern}")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Extra flags for the libraries' own sources, and for the test programs'
# own sources. The code under test is what must run fast and optimised; the
# test programs are compiled far more than their own code runs. So the
# sanitized configuration builds its libraries with -O1 (the suite then runs
# at a fraction of its unoptimised cost) and its test programs at -O0 without
# line tables (-g0: a batch of them compiles in a sixth less time; a
# sanitizer's report still names their functions, and the libraries' frames
# keep their lines), and the optimised configuration builds its test
# programs at -O0, while its libraries, program and benchmarks stay at -O2.
# The libraries named in KX_PLAIN_LIBRARIES go without the extra flags: the
# sanitized configuration names the client's pages and shell, which the suite
# runs little of (without -O1 a batch of them compiles in 60 % of the time
# with g++, a third with clang, and the suite takes about 6 % longer).
set(KX_LIBRARY_FLAGS "" CACHE STRING "Extra compile flags for the libraries' own sources")
set(KX_TEST_FLAGS "" CACHE STRING "Extra compile flags for the test programs' own sources")
set(KX_PLAIN_LIBRARIES "" CACHE STRING "Libraries (names without kx-) whose sources KX_LIBRARY_FLAGS leaves out")
separate_arguments(KX_LIBRARY_FLAGS_LIST UNIX_COMMAND "${KX_LIBRARY_FLAGS}")
separate_arguments(KX_TEST_FLAGS_LIST UNIX_COMMAND "${KX_TEST_FLAGS}")

# kx_library(<name> [MODULES <folders>...] [DEPS <targets>...] [PRIVATE_DEPS <targets>...]
#            [UNITY_GROUPS <n>])
# Builds kx-<name> from src/*.cpp of each module folder, with each folder's
# include/ public and src/ private; alias kx::<name>. UNITY_GROUPS fixes the
# number of unity batches.
function(kx_library name)
  cmake_parse_arguments(ARG "" "UNITY_GROUPS" "MODULES;DEPS;PRIVATE_DEPS" ${ARGN})
  kx_module_dirs(dirs ${ARG_MODULES})
  kx_module_glob(sources src "*.cpp" ${dirs})
  add_library(kx-${name} STATIC ${sources})
  add_library(kx::${name} ALIAS kx-${name})
  foreach(dir IN LISTS dirs)
    target_include_directories(kx-${name} PUBLIC "${dir}include" PRIVATE "${dir}src")
  endforeach()
  if(name IN_LIST KX_PLAIN_LIBRARIES)
    target_compile_options(kx-${name} PRIVATE ${KX_WARNINGS} ${KX_FLAGS})
  else()
    target_compile_options(kx-${name} PRIVATE ${KX_WARNINGS} ${KX_FLAGS} ${KX_LIBRARY_FLAGS_LIST})
  endif()
  target_link_libraries(kx-${name} PUBLIC fmt::fmt ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  # The layering check's manifest: the library, its module folders and the
  # project's libraries it declares (see kx-testkit/tools/layering_check.cpp).
  set(declared)
  foreach(dep IN LISTS ARG_DEPS ARG_PRIVATE_DEPS)
    if(dep MATCHES "^kx::(.+)$")
      list(APPEND declared "kx-${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(JOIN dirs "," folders)
  list(JOIN declared "," declared)
  set_property(GLOBAL APPEND PROPERTY KX_LAYERING_MANIFEST "kx-${name}\t${folders}\t${declared}")
  if(name IN_LIST KX_HEADER_BOUND_LIBRARIES)
    kx_unity(kx-${name} ${KX_UNITY_TEST_BATCH} ${ARG_UNITY_GROUPS})
  else()
    kx_unity(kx-${name} ${KX_UNITY_BATCH} ${ARG_UNITY_GROUPS})
  endif()
endfunction()

# kx_tests(<name> [MODULES <folders>...] [DEPS <targets>...] [SHARDS <n>] [ENVIRONMENT <vars>...])
# One GoogleTest executable kx-<name>-tests from tests/*_test.cpp of each module
# folder, registered with CTest as kx-<name>. A long suite gives SHARDS: it is
# then registered as kx-<name>-0 ... kx-<name>-<n-1>, each running one shard of
# the executable's tests, so that CTest runs them side by side. ENVIRONMENT
# adds variables to every entry's environment.
function(kx_tests name)
  if(NOT KX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "MODULES;DEPS;ENVIRONMENT" ${ARGN})
  kx_module_dirs(dirs ${ARG_MODULES})
  kx_module_glob(sources tests "*_test.cpp" ${dirs})
  if(NOT sources)
    return()
  endif()
  add_executable(kx-${name}-tests ${sources})
  foreach(dir IN LISTS dirs)
    target_include_directories(kx-${name}-tests PRIVATE "${dir}tests" "${dir}src")
  endforeach()
  target_compile_options(kx-${name}-tests PRIVATE ${KX_WARNINGS} ${KX_FLAGS} ${KX_TEST_FLAGS_LIST})
  target_link_libraries(kx-${name}-tests PRIVATE kx::${name} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  kx_unity(kx-${name}-tests ${KX_UNITY_TEST_BATCH})
  set(environment "ASAN_OPTIONS=detect_leaks=1" "UBSAN_OPTIONS=print_stacktrace=1" ${ARG_ENVIRONMENT})
  if(NOT ARG_SHARDS OR ARG_SHARDS EQUAL 1)
    add_test(NAME kx-${name} COMMAND kx-${name}-tests --gtest_brief=1)
    set_tests_properties(kx-${name} PROPERTIES ENVIRONMENT "${environment}")
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME kx-${name}-${shard} COMMAND kx-${name}-tests --gtest_brief=1)
    set_tests_properties(kx-${name}-${shard} PROPERTIES ENVIRONMENT
      "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# kx_benchmarks(<name> [MODULES <folders>...] [DEPS <targets>...])
# One Google Benchmark executable kx-<name>-bench from benchmarks/*_bench.cpp of
# each module folder.
function(kx_benchmarks name)
  if(NOT KX_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "MODULES;DEPS" ${ARGN})
  kx_module_dirs(dirs ${ARG_MODULES})
  kx_module_glob(sources benchmarks "*_bench.cpp" ${dirs})
  if(NOT sources)
    return()
  endif()
  add_executable(kx-${name}-bench ${sources})
  target_compile_options(kx-${name}-bench PRIVATE ${KX_WARNINGS} ${KX_FLAGS})
  target_link_libraries(kx-${name}-bench PRIVATE kx::${name} ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  kx_unity(kx-${name}-bench ${KX_UNITY_BATCH})
endfunction()

# kx_fuzz_seeds(<library> SOURCES <files>... DEPS <targets>...)
# The program that writes the seed corpora of a library's fuzz targets, one
# folder per target under build/<configuration>/fuzz-seeds. In the test
# configuration CTest runs it first, as the fixture of the replays.
function(kx_fuzz_seeds library)
  if(NOT KX_FUZZ AND NOT (KX_TESTS AND KX_FUZZ_REPLAYS))
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(kx-fuzz-seeds-${library} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY KX_FUZZ_SEED_PROGRAMS kx-fuzz-seeds-${library})
  set_target_properties(kx-fuzz-seeds-${library} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  target_compile_options(kx-fuzz-seeds-${library} PRIVATE ${KX_WARNINGS} ${KX_FLAGS})
  target_link_libraries(kx-fuzz-seeds-${library} PRIVATE ${ARG_DEPS})
  if(KX_TESTS)
    add_test(NAME kx-fuzz-seeds-${library} COMMAND kx-fuzz-seeds-${library} "${KX_FUZZ_SEEDS}")
    set_tests_properties(kx-fuzz-seeds-${library} PROPERTIES FIXTURES_SETUP kx-fuzz-seeds-${library})
  endif()
endfunction()

# kx_fuzzer(<name> SOURCES <files>... DEPS <targets>... SEEDS <library>
#           [LSAN_SUPPRESSIONS <file>] [UNBALANCED_LIBRARY])
# A libFuzzer target kx-fuzz-<name> for a reader of outside bytes. The fuzz
# configuration links it with libFuzzer; the test configuration links the
# same entry point to the replay main, and CTest replays the target's seed
# corpus (written by kx_fuzz_seeds(<library>)) under the sanitizers, together
# with the inputs that once crashed or hung it: those are kept in git, in
# regressions/<name>/ beside the first source file. LSAN_SUPPRESSIONS names
# leaks of a library outside the project that the target's inputs reach; the
# replay and scripts/fuzz both use it. UNBALANCED_LIBRARY marks a target most
# of whose inputs leave such a library's allocation behind: libFuzzer runs
# each of those again and scans the whole heap for leaks, which costs more
# than the input itself, so scripts/fuzz runs that target's campaigns without
# leak detection (the replay keeps it). The code the target shares with a
# leak-checked target keeps its leak checks there.
function(kx_fuzzer name)
  if(NOT KX_FUZZ AND NOT (KX_TESTS AND KX_FUZZ_REPLAYS))
    return()
  endif()
  cmake_parse_arguments(ARG "UNBALANCED_LIBRARY" "SEEDS;LSAN_SUPPRESSIONS" "SOURCES;DEPS" ${ARGN})
  set(suppressions "")
  set(leak_runs "checked")
  if(ARG_UNBALANCED_LIBRARY)
    set(leak_runs "unchecked")
  endif()
  if(ARG_LSAN_SUPPRESSIONS)
    set(suppressions "${ARG_LSAN_SUPPRESSIONS}")
    cmake_path(ABSOLUTE_PATH suppressions BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
  endif()
  list(GET ARG_SOURCES 0 first)
  cmake_path(ABSOLUTE_PATH first BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
  cmake_path(GET first PARENT_PATH regressions)
  string(APPEND regressions "/regressions/${name}")
  add_executable(kx-fuzz-${name} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY KX_FUZZ_TARGETS "${name}\t${regressions}\t${leak_runs}\t${suppressions}")
  set_target_properties(kx-fuzz-${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  target_compile_options(kx-fuzz-${name} PRIVATE ${KX_WARNINGS} ${KX_FLAGS})
  target_link_libraries(kx-fuzz-${name} PRIVATE ${ARG_DEPS})
  if(KX_FUZZ)
    target_link_options(kx-fuzz-${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(kx-fuzz-${name} PRIVATE kx::fuzz-replay)
    set(corpora "${KX_FUZZ_SEEDS}/${name}")
    # A folder added later is picked up when the build is next configured.
    file(GLOB kept CONFIGURE_DEPENDS "${regressions}/*")
    if(kept)
      list(APPEND corpora "${regressions}")
    endif()
    set(environment "ASAN_OPTIONS=detect_leaks=1" "UBSAN_OPTIONS=print_stacktrace=1")
    if(suppressions)
      list(APPEND environment "LSAN_OPTIONS=suppressions=${suppressions}")
    endif()
    add_test(NAME kx-fuzz-${name} COMMAND kx-fuzz-${name} ${corpora})
    set_tests_properties(kx-fuzz-${name} PROPERTIES ENVIRONMENT "${environment}"
      FIXTURES_REQUIRED kx-fuzz-seeds-${ARG_SEEDS})
  endif()
endfunction()
