find_package(GTest 1.12 REQUIRED CONFIG)
include(GoogleTest)

# ts_add_gtest(<name> SOURCES ... [LIBS ...] [ENV ...] [LABELS ...] [LOCK resource])
# One GoogleTest executable, its cases registered with CTest one by one. Cases sharing a LOCK
# never run at the same time (timing-sensitive cases that would starve each other).
function(ts_add_gtest name)
  cmake_parse_arguments(T "" "LOCK" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  # The ThreadSanitizer tree builds only the tests labelled for it.
  if(TS_TSAN_SUBSET AND NOT "tsan" IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # support/test_data.h finds the data files of the test's own folder.
  target_compile_definitions(${name} PRIVATE TS_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  set(props TIMEOUT 300)
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  # List-valued properties go through a CTest file of our own, read after the discovered cases:
  # passed through PROPERTIES, each item of a list would become a property name of its own.
  set(env QT_QPA_PLATFORM=offscreen ${T_ENV})
  set(list_props "${CMAKE_CURRENT_BINARY_DIR}/${name}_list_properties.cmake")
  file(WRITE "${list_props}"
       "foreach(t IN LISTS ${name}_TESTS)\n"
       "  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT [==[${env}]==])\n"
       "  set_tests_properties(\"\${t}\" PROPERTIES LABELS [==[${T_LABELS}]==])\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${list_props}")
endfunction()

# ts_add_gtest_folder([NAME name] [LIBS ...] [ENV ...] [LABELS ...] [EXCLUDE file ...])
# Every <name>_test.cpp of the calling folder goes into one test executable, <folder>_tests
# unless NAME says otherwise, linked with the core driver library unless LIBS says otherwise:
# one link per folder instead of one per file.
function(ts_add_gtest_folder)
  cmake_parse_arguments(F "" "NAME" "LIBS;ENV;LABELS;EXCLUDE" ${ARGN})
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
  if(sources)
    ts_add_gtest(${F_NAME} SOURCES ${sources} LIBS ${F_LIBS} ENV ${F_ENV} LABELS ${F_LABELS})
  endif()
endfunction()
