# Writes the CTest file of one GoogleTest program: one test per test suite, which runs the
# suite's cases in one process, or with -D EACH_CASE=ON one test per case, each in a process
# of its own (cases that depend on what the driver reads once per process). Run after each
# link by ts_add_gtest:
#   cmake -D EXE=<program> -D OUT=<file> -D NAME=<variable prefix> -D WORKDIR=<folder>
#         [-D EACH_CASE=ON] -P gtest_suites.cmake
execute_process(COMMAND "${EXE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "listing the cases of ${EXE} failed (${status}):\n${listing}${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(tests)
set(filters)
set(suite "")
foreach(line IN LISTS lines)
  # A suite line is its name and a dot, perhaps followed by the parameter of a typed suite;
  # its cases follow, indented, perhaps followed by their parameter.
  if(line MATCHES "^([^ #]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      set(suite "")
    elseif(NOT EACH_CASE)
      list(APPEND tests "${suite}")
      list(APPEND filters "${suite}.*")
    endif()
  elseif(EACH_CASE AND suite AND line MATCHES "^  ([^ #]+)( .*)?$")
    # The case's name is kept before the next MATCHES, which overwrites CMAKE_MATCH_1.
    set(case "${CMAKE_MATCH_1}")
    if(NOT case MATCHES "^DISABLED_")
      list(APPEND tests "${suite}.${case}")
      list(APPEND filters "${suite}.${case}")
    endif()
  endif()
endforeach()
set(content "set(${NAME}_SUITES [==[${tests}]==])\n")
foreach(test filter IN ZIP_LISTS tests filters)
  string(APPEND content "add_test([==[${test}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n")
  string(APPEND content "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==])\n")
endforeach()
file(WRITE "${OUT}" "${content}")
