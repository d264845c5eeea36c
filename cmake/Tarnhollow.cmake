# Shared build rules for every module.

set(TARNHOLLOW_SOURCES_ROOT "${PROJECT_SOURCE_DIR}/Sources")

set(TARNHOLLOW_GCC $<CXX_COMPILER_ID:GNU>)

# g++ 12's standard library has std::stable_sort call std::get_temporary_buffer,
# which C++17 deprecated; g++ keeps quiet about it inside its own headers,
# clang does not. With such a library clang leaves deprecations unreported
# (g++ still reports the project's own).
set(TARNHOLLOW_CLANG_LIBRARY_OPTIONS)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-Werror")
  check_cxx_source_compiles([[
    #include <algorithm>
    #include <vector>
    int main() { std::vector<int> v; std::stable_sort(v.begin(), v.end()); }
  ]] TARNHOLLOW_STABLE_SORT_UNDEPRECATED)
  unset(CMAKE_REQUIRED_FLAGS)
  if(NOT TARNHOLLOW_STABLE_SORT_UNDEPRECATED)
    set(TARNHOLLOW_CLANG_LIBRARY_OPTIONS -Wno-deprecated-declarations)
  endif()
endif()

function(tarnhollow_compile_options target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    -Wno-missing-field-initializers ${TARNHOLLOW_CLANG_LIBRARY_OPTIONS})
  if(TARNHOLLOW_UNITY)
    # A unity file includes the sources, so GCC takes their classes for
    # header classes and warns when one holds a file-local type.
    target_compile_options(${target} PRIVATE $<${TARNHOLLOW_GCC}:-Wno-subobject-linkage>)
  endif()
  if(TARNHOLLOW_WERROR)
    # g++ 12's maybe-uninitialized analysis at -O2 misreads moved-from
    # optionals and std::function captures; in optimised builds it warns
    # without failing the build.
    target_compile_options(${target} PRIVATE -Werror
      $<$<AND:${TARNHOLLOW_GCC},$<NOT:$<CONFIG:Debug>>>:-Wno-error=maybe-uninitialized>)
  endif()
endfunction()

# Unity builds (TARNHOLLOW_UNITY, on in the CI preset) compile the files of
# one folder of a module or test target together: files of one folder share their headers and
# naming, and a file-local name of one folder cannot hide another folder's.
# GCC 12 loses the lambdas of a coroutine ("used but never defined") when its
# file shares a unity file with others, so files with coroutines compile alone.
function(tarnhollow_unity_groups target)
  if(NOT TARNHOLLOW_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  get_target_property(sources ${target} SOURCES)
  get_target_property(root ${target} SOURCE_DIR)
  foreach(source ${sources})
    file(STRINGS "${source}" coroutine REGEX "co_await|co_return|co_yield" LIMIT_COUNT 1)
    if(coroutine)
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    else()
      get_filename_component(folder "${source}" DIRECTORY)
      file(RELATIVE_PATH folder "${root}" "${folder}")
      string(MAKE_C_IDENTIFIER "${target}_${folder}" group)
      set_source_files_properties("${source}" PROPERTIES UNITY_GROUP "${group}")
    endif()
  endforeach()
endfunction()

if(TARNHOLLOW_SANITIZE)
  # g++'s "undefined" leaves out a double converted to an integer it does
  # not fit, the very fault the JSON readers guard against.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # A position-independent sanitized test program spends most of its start
  # applying millions of relocations to the sanitizers' data; the suite starts
  # one process per test, so executables are linked at a fixed address.
  add_link_options(-no-pie)
endif()

if(TARNHOLLOW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT TARNHOLLOW_SANITIZE)
    message(FATAL_ERROR "The fuzz harnesses build with clang and TARNHOLLOW_SANITIZE (the fuzz preset)")
  endif()
  # Every library the harnesses link reports its coverage to libFuzzer;
  # only the harnesses themselves link its main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(TARNHOLLOW_THREAD_SANITIZER)
  if(TARNHOLLOW_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer don't build together")
  endif()
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
endif()

# tarnhollow_library(NAME <target> [DEPS <targets...>])
# Builds every .cpp under the calling folder (except main.cpp) into one static
# library. Headers are included from the Sources root ("Platform/Dispatch/...").
function(tarnhollow_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${ARG_NAME} STATIC ${sources})
    tarnhollow_unity_groups(${ARG_NAME})
    target_include_directories(${ARG_NAME} PUBLIC "${TARNHOLLOW_SOURCES_ROOT}")
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
    tarnhollow_compile_options(${ARG_NAME})
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE "${TARNHOLLOW_SOURCES_ROOT}")
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tarnhollow_tests(NAME <module> LINK <targets...> [ONE_APP_AT_A_TIME] [LONG_TESTS <gtest filter>])
# Tests/<Module>/*.cpp (outside Integration/) form <module>Tests, labelled
# "unit"; Tests/<Module>/Integration/*.cpp form <module>IntegrationTests,
# labelled "integration". Tests/Support is shared by both.
# ONE_APP_AT_A_TIME: the integration tests each run the whole app and work it
# with timed input as a person would, so they take turns (other programs'
# tests still run beside them).
# LONG_TESTS: integration tests (a gtest filter) that tell a long story and
# get 25 minutes instead of 5.
function(tarnhollow_tests)
  cmake_parse_arguments(ARG "ONE_APP_AT_A_TIME" "NAME;LONG_TESTS" "LINK" ${ARGN})
  file(GLOB_RECURSE unit CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER unit EXCLUDE REGEX "/Integration/")
  file(GLOB_RECURSE integration CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/Integration/*.cpp")
  if(unit)
    add_executable(${ARG_NAME}Tests ${unit})
    tarnhollow_unity_groups(${ARG_NAME}Tests)
    target_link_libraries(${ARG_NAME}Tests PRIVATE ${ARG_LINK} TestSupport TestMain)
    tarnhollow_compile_options(${ARG_NAME}Tests)
    tarnhollow_shard_tests(${ARG_NAME}Tests LABELS unit)
    add_dependencies(unit-tests ${ARG_NAME}Tests)
  endif()
  if(integration)
    add_executable(${ARG_NAME}IntegrationTests ${integration})
    tarnhollow_unity_groups(${ARG_NAME}IntegrationTests)
    target_link_libraries(${ARG_NAME}IntegrationTests PRIVATE ${ARG_LINK} TestSupport TestMain)
    tarnhollow_compile_options(${ARG_NAME}IntegrationTests)
    # They start what the bundle holds, sealed as a person's build is.
    if(TARGET tarnhollow-bundle)
      add_dependencies(${ARG_NAME}IntegrationTests tarnhollow-bundle)
    endif()
    # Integration tests drive real processes (the served desktop, browsers'
    # script runs); on a loaded machine the longest take well over a minute.
    set(lock)
    if(ARG_ONE_APP_AT_A_TIME)
      set(lock RESOURCE_LOCK whole-app)
    endif()
    set(short)
    if(ARG_LONG_TESTS)
      gtest_discover_tests(${ARG_NAME}IntegrationTests TEST_FILTER "${ARG_LONG_TESTS}"
        PROPERTIES LABELS integration TIMEOUT 1500 ${lock} DISCOVERY_TIMEOUT 60)
      set(short TEST_FILTER "-${ARG_LONG_TESTS}")
    endif()
    gtest_discover_tests(${ARG_NAME}IntegrationTests ${short} PROPERTIES LABELS integration TIMEOUT 300 ${lock}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# tarnhollow_shard_tests(<target> LABELS <labels>)
# Registers the unit tests of <target> to run a few processes at a time
# instead of one per test (cmake/TestShardsAdd.cmake tells how): up to
# TARNHOLLOW_TEST_SHARDS processes, one per TARNHOLLOW_TESTS_PER_SHARD tests,
# each test still reported by CTest on its own. The tests of one program must
# not depend on running alone.
set(TARNHOLLOW_TEST_SHARDS 4 CACHE STRING "Most processes one unit test program's tests run in")
set(TARNHOLLOW_TESTS_PER_SHARD 40 CACHE STRING "Tests that make another process worth starting")
function(tarnhollow_shard_tests target)
  cmake_parse_arguments(ARG "" "LABELS" "" ${ARGN})
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_shards.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}"
      -D "PROGRAM=${target}"
      -D "EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "CTEST_FILE=${ctest_file}"
      -D "RESULTS=${CMAKE_CURRENT_BINARY_DIR}/${target}_results"
      -D "CHECK=${PROJECT_SOURCE_DIR}/cmake/TestResult.sh"
      -D "LABELS=${ARG_LABELS}"
      -D "SHARD_TIMEOUT=1800"
      -D "MAX_SHARDS=${TARNHOLLOW_TEST_SHARDS}"
      -D "TESTS_PER_SHARD=${TARNHOLLOW_TESTS_PER_SHARD}"
      -P "${PROJECT_SOURCE_DIR}/cmake/TestShardsAdd.cmake"
    BYPRODUCTS "${ctest_file}"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS [=[${ctest_file}]=])\n"
    "  include([=[${ctest_file}]=])\n"
    "else()\n"
    "  add_test([=[${target}_NOT_BUILT]=] [=[${target}_NOT_BUILT]=])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
