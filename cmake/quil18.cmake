# Helpers every folder uses to declare its programs, tests and fuzz targets.

enable_testing()
if(QUIL18_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(QUIL18_FUZZ)
  # Everything the fuzz targets link is instrumented for coverage guidance;
  # undefined behaviour stops the run like a memory error does.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzz_targets)
endif()

# The environment every test runs in: the staged tree, and a registry store
# of its own so that no test reads or writes the user's settings.
set(QUIL18_TEST_ENV
  "QUIL18_STAGE=${QUIL18_STAGE}"
  "QUIL18_REGISTRY=${CMAKE_BINARY_DIR}/test-registry"
  "QUIL18_SOURCE=${CMAKE_SOURCE_DIR}"
  "ASAN_OPTIONS=detect_leaks=0"
  "UBSAN_OPTIONS=print_stacktrace=1")

# quil18_program(name sources...): one program of the tool chain, staged in bin/.
function(quil18_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE common)
  add_dependencies(${name} stage_dat)
endfunction()

# quil18_unit_test(name sources... [LIBS libs...]): a GoogleTest executable under CTest,
# with common/tests/test_support.cpp (exit routine, test environment) linked in.
function(quil18_unit_test name)
  if(NOT QUIL18_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS} ${CMAKE_SOURCE_DIR}/common/tests/test_support.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} common GTest::gtest GTest::gtest_main)
  add_dependencies(${name} stage_dat)
  # The environment comes from test_support.cpp (discovered tests cannot carry a list).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
endfunction()

# quil18_script_test(name script [args...]): a shell test of the staged programs.
# A script whose outside tool is missing ends with status 77: reported skipped
# (failed with QUIL18_REQUIRE_TOOLS=1 in ctest's environment, as scripts/test.sh runs it).
function(quil18_script_test name script)
  if(NOT QUIL18_TESTS)
    return()
  endif()
  add_test(NAME ${name} COMMAND bash ${script} ${ARGN}
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${QUIL18_TEST_ENV}" TIMEOUT 300 SKIP_RETURN_CODE 77)
  quil18_defer_test_times()
endfunction()

# What each long test costs, from tests/test_times.txt (measured on two
# cores): the cores it keeps busy (PROCESSORS, so that ctest -j never runs
# more jobs than there are cores), its cost (the long ones start first) and a
# timeout of at least five times its measured time. Applied once per folder,
# after the folder has declared and set up its tests.
function(quil18_defer_test_times)
  get_property(done DIRECTORY PROPERTY QUIL18_TEST_TIMES_DEFERRED)
  if(NOT done)
    set_property(DIRECTORY PROPERTY QUIL18_TEST_TIMES_DEFERRED 1)
    cmake_language(DEFER CALL quil18_apply_test_times)
  endif()
endfunction()

function(quil18_apply_test_times)
  file(STRINGS ${CMAKE_SOURCE_DIR}/tests/test_times.txt rows REGEX "^[^#]")
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "[ \t]+" ";" row "${row}")
    list(GET row 0 name)
    if(NOT name IN_LIST tests)
      continue()
    endif()
    list(GET row 1 processors)
    list(GET row 2 seconds)
    math(EXPR timeout "${seconds} * 5")
    get_test_property(${name} TIMEOUT current)
    if(current AND current GREATER timeout)
      set(timeout ${current})
    endif()
    if(timeout LESS 300)
      set(timeout 300)
    endif()
    set_tests_properties(${name} PROPERTIES PROCESSORS ${processors} COST ${seconds} TIMEOUT ${timeout})
  endforeach()
endfunction()

# quil18_fuzz_target(name source LIBS...): a libFuzzer target, built only with QUIL18_FUZZ.
# A short bounded run over the target is registered as a test: it starts from
# the seeds in the folder's tests/corpus/<name>/ (kept in the repository) and
# writes what it finds to the build folder, with leak detection on. A target
# frees what each input built (a fatal message included) before the next one;
# the harnesses' files go to a folder of their own under the build folder's
# fuzz/tmp (common/tests/fuzz_folder.h), removed when the run ends.
function(quil18_fuzz_target name source)
  if(NOT QUIL18_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "SEED_LEAKS_ONLY" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS} common)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/common/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_targets ${name})
  set(grown ${CMAKE_BINARY_DIR}/fuzz/corpus/${name})
  file(MAKE_DIRECTORY ${grown} ${CMAKE_BINARY_DIR}/fuzz/tmp)
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/tests/corpus/${name})
  if(NOT EXISTS ${seeds})
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus in ${seeds}")
  endif()
  # The run is bounded by a count of inputs, and by time well inside the test's timeout on a slow machine.
  add_test(NAME fuzz.${name} COMMAND ${name} -runs=20000 -max_total_time=200 -max_len=4096 -seed=1
           -create_missing_dirs=1 ${grown} ${seeds})
  set(env ${QUIL18_TEST_ENV})
  list(FILTER env EXCLUDE REGEX "^(ASAN|UBSAN)_OPTIONS=")
  # Only tables that live for a whole program run are listed in the suppressions.
  list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan_run_long.supp"
       "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1" "TMPDIR=${CMAKE_BINARY_DIR}/fuzz/tmp")
  # SEED_LEAKS_ONLY: a target with a known leak that only a long sequence of
  # inputs shows (named in its folder's README) is checked for leaks on its
  # seeds, and fuzzed for every other fault.
  set(leaks 1)
  if(F_SEED_LEAKS_ONLY)
    set(leaks 0)
    add_test(NAME fuzz.${name}.seed_leaks COMMAND ${name} -runs=0 ${seeds})
    set_tests_properties(fuzz.${name}.seed_leaks PROPERTIES ENVIRONMENT "${env};ASAN_OPTIONS=detect_leaks=1" TIMEOUT 300)
  endif()
  set_tests_properties(fuzz.${name} PROPERTIES ENVIRONMENT "${env};ASAN_OPTIONS=detect_leaks=${leaks}" TIMEOUT 300)
endfunction()
