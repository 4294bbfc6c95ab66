# Registers one CTest test per googletest suite of the test binary; CTest includes this file each
# time it reads the test list. Starting the binary once a suite rather than once a case saves about
# a thousand process starts, each of which sets up a QApplication (and often a QML engine).
#
# Set before including:
#   SUITE_TESTS_BINARY  the test binary
#   SUITE_TESTS_FILE    where the generated add_test() calls are kept between runs
#   SUITE_TESTS_COSTS   "<suite>=<seconds>" pairs: CTest starts the costliest tests first
#
# A suite measured at a minute or more with several cases is registered a case a test
# ("<suite>.<case>"): as one test it ran last on its own while the other jobs sat idle.
#
# Labels follow the suite's name: *Pwsh* "pwsh", *E2e* "e2e", *AppWalk* "walk", *RealCodex* "codex"
# (the real Codex agent against a scripted model server on loopback). An E2e suite runs
# beside the others: it mostly waits for the worker's polls (about a third of a core), and its waits
# allow minutes for steps that take seconds.
# `ctest -R <Suite>` runs a suite; a failing case names itself in the output ("[  FAILED  ]").

if(NOT EXISTS "${SUITE_TESTS_BINARY}")
  add_test(quillmere_tests_NOT_BUILT quillmere_tests_NOT_BUILT)
  return()
endif()

if(NOT EXISTS "${SUITE_TESTS_FILE}"
   OR NOT "${SUITE_TESTS_FILE}" IS_NEWER_THAN "${SUITE_TESTS_BINARY}"
   OR NOT "${SUITE_TESTS_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}"
   OR NOT "${SUITE_TESTS_FILE}" IS_NEWER_THAN "${CMAKE_PARENT_LIST_FILE}")
  execute_process(
    COMMAND "${SUITE_TESTS_BINARY}" --gtest_list_tests
    TIMEOUT 120
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Could not list the tests of ${SUITE_TESTS_BINARY} (${result}):\n${listing}\n${listing_errors}")
  endif()

  # Suite lines end in "." (a parameterised one adds "  # ..."); case lines start with two spaces.
  # A suite whose every case is DISABLED_ is registered but disabled, as its cases were.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite} 0)
      set(enabled_${suite} 0)
      set(names_${suite} "")
    elseif(suite AND line MATCHES "^  ([^ ]+)")
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
      set(name "${CMAKE_MATCH_1}")
      list(APPEND names_${suite} "${name}")
      if(NOT name MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
        math(EXPR enabled_${suite} "${enabled_${suite}} + 1")
      endif()
    endif()
  endforeach()

  foreach(pair IN LISTS SUITE_TESTS_COSTS)
    string(REGEX REPLACE "=.*" "" name "${pair}")
    string(REGEX REPLACE ".*=" "" seconds "${pair}")
    set(cost_${name} "${seconds}")
  endforeach()

  set(script "")
  foreach(suite IN LISTS suites)
    # Each case keeps the time it had as a test of its own: five minutes, ten for an E2e case.
    set(per_case 300)
    set(labels "")
    set(extra "")
    if(suite MATCHES "Pwsh")
      list(APPEND labels pwsh)
    endif()
    if(suite MATCHES "E2e")
      list(APPEND labels e2e)
      set(per_case 600)
    endif()
    if(suite MATCHES "AppWalk")
      list(APPEND labels walk)
    endif()
    if(suite MATCHES "RealCodex")
      list(APPEND labels codex)
    endif()
    set(timeout ${per_case})
    if(enabled_${suite} GREATER 1)
      math(EXPR timeout "${per_case} * ${enabled_${suite}}")
    endif()
    if(labels)
      string(REPLACE ";" "\\;" labels "${labels}")
      string(APPEND extra " LABELS \"${labels}\"")
    endif()
    # Without a measured figure, a suite costs a second a case.
    if(DEFINED cost_${suite})
      set(cost ${cost_${suite}})
    else()
      set(cost ${cases_${suite}})
    endif()
    if(enabled_${suite} GREATER 1 AND cost GREATER_EQUAL 60)
      math(EXPR case_cost "(${cost} + ${enabled_${suite}} - 1) / ${enabled_${suite}}")
      foreach(name IN LISTS names_${suite})
        set(case_extra "${extra}")
        if(name MATCHES "^DISABLED_")
          string(APPEND case_extra " DISABLED TRUE")
        endif()
        string(APPEND script
          "add_test([==[${suite}.${name}]==] [==[${SUITE_TESTS_BINARY}]==] [==[--gtest_filter=${suite}.${name}]==])\n"
          "set_tests_properties([==[${suite}.${name}]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen"
          " TIMEOUT ${per_case} COST ${case_cost}${case_extra})\n")
      endforeach()
      continue()
    endif()
    if(enabled_${suite} EQUAL 0)
      string(APPEND extra " DISABLED TRUE")
    endif()
    string(APPEND script
      "add_test([==[${suite}]==] [==[${SUITE_TESTS_BINARY}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen"
      " TIMEOUT ${timeout} COST ${cost}${extra})\n")
  endforeach()
  file(WRITE "${SUITE_TESTS_FILE}" "${script}")
endif()

include("${SUITE_TESTS_FILE}")
