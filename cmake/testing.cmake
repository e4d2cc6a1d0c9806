find_package(GTest 1.12 REQUIRED CONFIG)

# ts_add_gtest(<name> SOURCES ... [LIBS ...] [ENV ...] [LABELS ...] [LOCK resource] [EACH_CASE] [LONG])
# One GoogleTest executable; each of its test suites is one CTest test, whose cases run in one
# process (a process per case would spend more time starting than testing under the
# sanitizers). EACH_CASE: one test and one process per case, for cases that depend on what the
# driver reads once per process (its settings and log folders). Tests sharing a LOCK never run
# at the same time (timing-sensitive cases that would starve each other). LONG: suites that take
# the longest (mostly waiting on the register), started first so that a cold run, which has no
# timings of an earlier one, does not end on them alone.
function(ts_add_gtest name)
  cmake_parse_arguments(T "EACH_CASE;LONG" "LOCK" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  # The ThreadSanitizer tree builds only the tests labelled for it.
  if(TS_TSAN_SUBSET AND NOT "tsan" IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(CMAKE_BUILD_TYPE MATCHES "^(Asan|Tsan|RelWithDebInfo)$" AND TS_TEST_OPTIMIZATION)
    target_compile_options(${name} PRIVATE ${TS_TEST_OPTIMIZATION})
  endif()
  # support/test_data.h finds the data files of the test's own folder.
  target_compile_definitions(${name} PRIVATE TS_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # The suites are listed after each link; the CTest file of this folder reads the list.
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D OUT=${suites_file} -D NAME=${name}
            -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR} -D EACH_CASE=${T_EACH_CASE}
            -P ${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  # A suite runs many cases: its limit only catches a hang, on a slow and busy machine too.
  set(props TIMEOUT 900)
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  if(T_LONG)
    list(APPEND props COST 1000)
  endif()
  # List-valued properties are written in brackets: each item of a list passed through
  # set_tests_properties unquoted would become a property name of its own.
  set(env QT_QPA_PLATFORM=offscreen ${T_ENV})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE "${include_file}"
       "if(EXISTS [==[${suites_file}]==])\n"
       "  include([==[${suites_file}]==])\n"
       "  foreach(t IN LISTS ${name}_SUITES)\n"
       "    set_tests_properties(\"\${t}\" PROPERTIES ${props})\n"
       "    set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT [==[${env}]==])\n"
       "    set_tests_properties(\"\${t}\" PROPERTIES LABELS [==[${T_LABELS}]==])\n"
       # An entry whose filter selects no case would pass having tested nothing: it fails instead.
       "    set_tests_properties(\"\${t}\" PROPERTIES FAIL_REGULAR_EXPRESSION [==[${TS_GTEST_RAN_NOTHING}]==])\n"
       "  endforeach()\n"
       "else()\n"
       "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# ts_add_font_dpi_tests(<gtest target> SUITE <suite> [ENV ...])
# One suite of a GoogleTest executable once more at each font dpi, offscreen: 96 and 144, a screen
# below the dpi the dialogs' forms are made for and one well above it (<suite>_<dpi>dpi).
function(ts_add_font_dpi_tests target)
  cmake_parse_arguments(D "" "SUITE" "ENV" ${ARGN})
  if(NOT TARGET ${target})
    return()
  endif()
  foreach(dpi 96 144)
    set(test ${D_SUITE}_${dpi}dpi)
    add_test(NAME ${test} COMMAND ${target} --gtest_filter=${D_SUITE}.* WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES TIMEOUT 900 FAIL_REGULAR_EXPRESSION "${TS_GTEST_RAN_NOTHING}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FONT_DPI=${dpi};${D_ENV}")
  endforeach()
endfunction()

# ts_add_gtest_folder([NAME name] [LIBS ...] [ENV ...] [LABELS ...] [EXCLUDE file ...] [EACH_CASE] [LONG])
# Every <name>_test.cpp of the calling folder goes into one test executable, <folder>_tests
# unless NAME says otherwise, linked with the core driver library unless LIBS says otherwise:
# one link per folder instead of one per file.
function(ts_add_gtest_folder)
  cmake_parse_arguments(F "EACH_CASE;LONG" "NAME" "LIBS;ENV;LABELS;EXCLUDE" ${ARGN})
  if(NOT F_LIBS)
    set(F_LIBS tessel_driver_core)
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT F_NAME)
    set(F_NAME ${folder}_tests)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(sources)
  foreach(t ${tests})
    get_filename_component(f ${t} NAME)
    if(NOT f IN_LIST F_EXCLUDE)
      list(APPEND sources ${t})
    endif()
  endforeach()
  set(flags)
  if(F_EACH_CASE)
    set(flags EACH_CASE)
  endif()
  if(F_LONG)
    list(APPEND flags LONG)
  endif()
  if(sources)
    ts_add_gtest(${F_NAME} SOURCES ${sources} LIBS ${F_LIBS} ENV ${F_ENV} LABELS ${F_LABELS} ${flags})
  endif()
endfunction()
