find_package(GTest 1.12 REQUIRED CONFIG)
include(GoogleTest)

# ts_add_gtest(<name> SOURCES ... [LIBS ...] [ENV ...] [LABELS ...])
# One GoogleTest executable, its cases registered with CTest one by one.
function(ts_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  # The ThreadSanitizer tree builds only the tests labelled for it.
  if(TS_TSAN_SUBSET AND NOT "tsan" IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}" LABELS "${T_LABELS}" TIMEOUT 300)
endfunction()

# ts_add_gtest_folder([LIBS ...] [ENV ...] [LABELS ...] [EXCLUDE file ...])
# Every <name>_test.cpp of the calling folder becomes the test executable <folder>_<name>_test,
# linked with the core driver library unless LIBS says otherwise.
function(ts_add_gtest_folder)
  cmake_parse_arguments(F "" "" "LIBS;ENV;LABELS;EXCLUDE" ${ARGN})
  if(NOT F_LIBS)
    set(F_LIBS tessel_driver_core)
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    get_filename_component(f ${t} NAME)
    if(f IN_LIST F_EXCLUDE)
      continue()
    endif()
    ts_add_gtest(${folder}_${n} SOURCES ${t} LIBS ${F_LIBS} ENV ${F_ENV} LABELS ${F_LABELS})
  endforeach()
endfunction()
