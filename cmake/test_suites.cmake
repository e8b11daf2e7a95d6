# Run by ctest (the TEST_INCLUDE_FILES of the build folder) each time it starts:
# lists the suites of one googletest binary and adds one ctest test per suite,
# `BINARY --gtest_filter=Suite.*`. One process a suite keeps start-up and
# fixture costs per suite, not per case, and the binary is listed afresh each
# run, so a new case or suite needs no reconfigure.
# Set by the file CMakeLists.txt generates for each binary:
#   SUITES_BINARY     the test binary
#   SUITES_TARGET     its target name (for the test that says it is missing)
#   SUITES_THREADED   suites the test code marks as threaded: labelled `threaded`
#   SUITES_ONLY_THREADED  register only those (the ThreadSanitizer build)
#   SUITES_CHECK_MARKED   suites this binary must hold (the threaded binary: all marked ones)
#   SUITES_SHARDS     NAME=N pairs: suite NAME runs as N tests (googletest's
#                     own sharding), so a long suite spreads over the jobs
#   SUITES_WORKDIR, SUITES_CMAKE  where tests run; the cmake binary
if(NOT EXISTS "${SUITES_BINARY}")
  # Fails in ctest's output (the file is missing) instead of quietly running fewer tests.
  add_test(${SUITES_TARGET}_not_built "${SUITES_BINARY}")
  return()
endif()
execute_process(
  COMMAND "${SUITES_CMAKE}" -E env ASAN_OPTIONS=detect_leaks=0 "${SUITES_BINARY}" --gtest_list_tests
  WORKING_DIRECTORY "${SUITES_WORKDIR}" OUTPUT_VARIABLE listing ERROR_VARIABLE listing_err
  RESULT_VARIABLE listed TIMEOUT 120)
if(NOT listed EQUAL 0)
  message(WARNING "${SUITES_BINARY} --gtest_list_tests failed (${listed}): ${listing_err}")
  add_test(${SUITES_TARGET}_cannot_list "${SUITES_BINARY}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # Suite lines start in column one and end with a dot (typed suites add "  # TypeParam = ...").
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
# A marked suite the binary lacks (renamed, or a typo in its marker) would quietly
# leave the ThreadSanitizer run: it fails here instead.
foreach(suite IN LISTS SUITES_CHECK_MARKED)
  list(FIND suites "${suite}" at)
  if(at EQUAL -1)
    add_test("${suite}_is_marked_threaded_but_not_in_${SUITES_TARGET}" "${SUITES_CMAKE}" -E false)
  endif()
endforeach()
foreach(suite IN LISTS suites)
  # ctest reads this file under old policies: no IN_LIST.
  list(FIND SUITES_THREADED "${suite}" at)
  set(threaded OFF)
  if(at GREATER -1)
    set(threaded ON)
  endif()
  if(SUITES_ONLY_THREADED AND NOT threaded)
    continue()
  endif()
  set(shards 1)
  foreach(pair IN LISTS SUITES_SHARDS)
    if(pair MATCHES "^${suite}=([0-9]+)$")
      set(shards ${CMAKE_MATCH_1})
    endif()
  endforeach()
  foreach(i RANGE 1 ${shards})
    set(name ${suite})
    set(env "")
    if(shards GREATER 1)
      set(name "${suite}/${i}of${shards}")
      math(EXPR index "${i} - 1")
      set(env "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endif()
    add_test("${name}" "${SUITES_BINARY}" "--gtest_filter=${suite}.*")
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${SUITES_WORKDIR}")
    if(env)
      set_tests_properties("${name}" PROPERTIES ENVIRONMENT "${env}")
    endif()
    if(threaded)
      set_tests_properties("${name}" PROPERTIES LABELS threaded)
    endif()
  endforeach()
endforeach()
