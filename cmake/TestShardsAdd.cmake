# Run after a unit test program is built (see tarnhollow_shard_tests): lists
# its tests and writes the CTest file that registers them.
#
# Every test keeps a CTest test of its own, named as Google Test names it
# ("Suite.Name", "Prefix/Suite.Name/0"), which only reads back the result its
# shard wrote. The shards are CTest fixtures: "<Program>.shard-<k>of<n>" runs
# the program once with GTEST_SHARD_INDEX / GTEST_TOTAL_SHARDS, and each test
# requires its shard, so CTest runs the shard first (also for `ctest -R` on a
# single test). Google Test deals runnable tests to shards in turn, in listing
# order: the i-th test that isn't disabled belongs to shard i mod n, which is
# how the tests are assigned here.
#
# Variables: PROGRAM (target name), EXECUTABLE, CTEST_FILE, RESULTS (folder),
# CHECK (the result reader script), LABELS, SHARD_TIMEOUT, MAX_SHARDS,
# TESTS_PER_SHARD.

execute_process(
  COMMAND "${EXECUTABLE}" --gtest_list_tests
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${listed}):\n${listing}")
endif()

# The comments ("# GetParam() = …") go first: their brackets and semicolons
# would break the list below.
string(REGEX REPLACE " *#[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(names)
set(disabled)
set(suite "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^  ")
    string(STRIP "${line}" test)
    set(name "${suite}.${test}")
    if(suite MATCHES "(^|/)DISABLED_" OR test MATCHES "^DISABLED_")
      list(APPEND disabled "${name}")
    else()
      list(APPEND names "${name}")
    endif()
  else()
    string(REGEX REPLACE "\\.$" "" suite "${line}")
  endif()
endforeach()

list(LENGTH names count)
math(EXPR shards "(${count} + ${TESTS_PER_SHARD} - 1) / ${TESTS_PER_SHARD}")
if(shards GREATER MAX_SHARDS)
  set(shards ${MAX_SHARDS})
endif()
if(shards LESS 1)
  set(shards 1)
endif()

set(script "# Written by TestShardsAdd.cmake for ${PROGRAM}: ${count} tests in ${shards} shards.\n")
foreach(index RANGE 1 ${shards})
  math(EXPR zero "${index} - 1")
  set(shard "${PROGRAM}.shard-${index}of${shards}")
  string(APPEND script
    "add_test([=[${shard}]=] [=[${EXECUTABLE}]=])\n"
    "set_tests_properties([=[${shard}]=] PROPERTIES FIXTURES_SETUP [=[${shard}]=] LABELS [=[${LABELS}]=] "
    "TIMEOUT ${SHARD_TIMEOUT} ENVIRONMENT [=[GTEST_SHARD_INDEX=${zero};GTEST_TOTAL_SHARDS=${shards};"
    "TARNHOLLOW_TEST_RESULTS=${RESULTS}/${index}of${shards}]=])\n")
endforeach()

set(position 0)
foreach(name IN LISTS names)
  math(EXPR index "${position} % ${shards} + 1")
  math(EXPR position "${position} + 1")
  string(REPLACE "/" "~" file "${name}")
  string(APPEND script
    "add_test([=[${name}]=] /bin/sh [=[${CHECK}]=] [=[${RESULTS}/${index}of${shards}/${file}]=])\n"
    "set_tests_properties([=[${name}]=] PROPERTIES FIXTURES_REQUIRED [=[${PROGRAM}.shard-${index}of${shards}]=] "
    "LABELS [=[${LABELS}]=] SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
endforeach()
foreach(name IN LISTS disabled)
  string(APPEND script
    "add_test([=[${name}]=] /bin/true)\n"
    "set_tests_properties([=[${name}]=] PROPERTIES DISABLED TRUE LABELS [=[${LABELS}]=])\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
