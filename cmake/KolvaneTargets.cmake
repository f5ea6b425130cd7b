# kolvane_library(NAME DIRS dir... DEPENDS lib...)
# A library made of every .cpp below the given folders. While a layer has no
# code yet it is an interface library, so the order of layers holds from the start.
function(kolvane_library NAME)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPENDS;INCLUDES;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${ARG_EXCLUDE})
  endif()
  if(sources)
    add_library(${NAME} STATIC ${sources})
    target_include_directories(${NAME} PUBLIC ${ARG_INCLUDES})
    target_link_libraries(${NAME} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(${NAME} INTERFACE)
    target_include_directories(${NAME} INTERFACE ${ARG_INCLUDES})
    target_link_libraries(${NAME} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# The seed of the whole, shuffled runs of the test programs; gtest prints it at the start of
# each run, and ctest -R NAME.whole_shuffled repeats the order (0 takes a new seed each run).
set(KOLVANE_SHUFFLE_SEED 4711 CACHE STRING "Seed of the shuffled whole runs of the test programs (0: from the time)")

# kolvane_test_code(TARGET)
# The code of a test program itself is compiled without optimisation: the work
# it checks is in the libraries, which keep theirs, and the programs compile
# several times faster. GoogleTest's headers, which every test file reads, are read once
# per program from a precompiled header.
function(kolvane_test_code TARGET)
  target_compile_options(${TARGET} PRIVATE -O0)
  target_precompile_headers(${TARGET} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  if(KOLVANE_UNITY_TESTS)
    set_target_properties(${TARGET} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # gcc takes every file of a batch for a header and warns of each test whose fixture is in an
    # anonymous namespace; in a batch that is what keeps the files' helpers apart.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${TARGET} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# kolvane_test(NAME SOURCES... [DEPENDS lib...] [PROGRAMS_ONLY])
# One GoogleTest program; each of its tests becomes a CTest test, and one more CTest test
# (NAME.whole_shuffled) runs the whole program in one process, in shuffled order, so that
# tests leaving state behind for others are found. PROGRAMS_ONLY says that every test runs
# the programs under test in child processes of their own: the test program keeps no state
# between them, so the whole run would only repeat every test at twice the cost.
# WHOLE_RUN_SKIPS names, as GoogleTest patterns, the suites of a program whose every test runs
# a program in a child process in the same way: the whole run leaves them out.
function(kolvane_test NAME)
  cmake_parse_arguments(ARG "PROGRAMS_ONLY" "" "SOURCES;DEPENDS;WHOLE_RUN_SKIPS" ${ARGN})
  add_executable(${NAME} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/FreshTestState.cpp
                         ${CMAKE_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
  set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The environment ctest gives the tests, for a test program run on its own. Its definitions are
  # the file's own, so it is never compiled in a batch with other files.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/TestEnvironment.cpp TARGET_DIRECTORY ${NAME}
    PROPERTIES COMPILE_DEFINITIONS
    "KOLVANE_TEST_DATA_DEFAULT=\"${CMAKE_SOURCE_DIR}/tests\";KOLVANE_GAME_DIR_DEFAULT=\"${KOLVANE_GAME_DIR}\""
    SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(${NAME} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  kolvane_test_code(${NAME})
  set(environment "KOLVANE_TEST_DATA=${CMAKE_SOURCE_DIR}/tests;KOLVANE_GAME_DIR=${KOLVANE_GAME_DIR}")
  # Discovery splits a list value into separate arguments, so the discovered tests get the
  # second variable through a property of its own.
  gtest_discover_tests(${NAME} DISCOVERY_TIMEOUT 60 PROPERTIES
    ENVIRONMENT "KOLVANE_TEST_DATA=${CMAKE_SOURCE_DIR}/tests"
    ENVIRONMENT_MODIFICATION "KOLVANE_GAME_DIR=set:${KOLVANE_GAME_DIR}")
  if(ARG_PROGRAMS_ONLY)
    return()
  endif()
  set(filter)
  if(ARG_WHOLE_RUN_SKIPS)
    list(JOIN ARG_WHOLE_RUN_SKIPS ":" skips)
    set(filter "--gtest_filter=-${skips}")
  endif()
  add_test(NAME ${NAME}.whole_shuffled
           COMMAND ${NAME} --gtest_shuffle --gtest_random_seed=${KOLVANE_SHUFFLE_SEED} ${filter})
  # The whole program takes as long as all its tests together (far longer under the sanitizers).
  set_tests_properties(${NAME}.whole_shuffled PROPERTIES
    ENVIRONMENT "${environment};KOLVANE_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output-whole" TIMEOUT 1800)
endfunction()

# kolvane_fuzz_target(NAME SOURCES... [LIBS lib...] [INCLUDES dir...] [SEEDS dir...] [RUNS n])
# A libFuzzer program; only a clang build makes it, and only on demand (the target
# "fuzzers" makes them all). The sources named are compiled with the fuzzer's
# instrumentation, so a reader compiled in here shows the fuzzer its coverage; the
# libraries are linked uninstrumented. fuzz/NAME.seeds tells scripts/fuzz.sh the seed
# folders and how many inputs the fixed run of the test command tries.
function(kolvane_fuzz_target NAME)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  cmake_parse_arguments(ARG "" "RUNS" "SOURCES;LIBS;INCLUDES;SEEDS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 2000)
  endif()
  add_executable(${NAME} ${ARG_SOURCES})
  set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz EXCLUDE_FROM_ALL ON)
  target_include_directories(${NAME} PRIVATE ${ARG_INCLUDES})
  target_compile_options(${NAME} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${NAME} PRIVATE ${ARG_LIBS})
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${NAME})
  set(manifest "runs ${ARG_RUNS}\n")
  foreach(dir IN LISTS ARG_SEEDS)
    string(APPEND manifest "seeds ${dir}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${NAME}.seeds "${manifest}")
endfunction()
