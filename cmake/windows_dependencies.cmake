# The third-party code of the Windows trees, built by the cross compiler from what Debian ships.
# The header-only libraries come from their -dev packages through an include folder that holds
# them alone: the system's include folder as a whole belongs to the Linux compiler.
set(ts_win_include ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${ts_win_include})
foreach(entry spdlog fmt utf8cpp utf8 utf8.h boost SimpleIni.h)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "/usr/include/${entry} is missing: run scripts/install.sh windows")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${ts_win_include}/${entry} SYMBOLIC)
endforeach()

find_package(Threads REQUIRED)

add_library(ts_win_headers INTERFACE)
target_include_directories(ts_win_headers SYSTEM INTERFACE ${ts_win_include})

# fmt and spdlog in their header-only forms; spdlog opens its files by wide names.
add_library(fmt::fmt INTERFACE IMPORTED)
target_link_libraries(fmt::fmt INTERFACE ts_win_headers)
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
add_library(spdlog::spdlog INTERFACE IMPORTED)
target_link_libraries(spdlog::spdlog INTERFACE fmt::fmt Threads::Threads)
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_WCHAR_FILENAMES)
add_library(Boost::headers INTERFACE IMPORTED)
target_link_libraries(Boost::headers INTERFACE ts_win_headers)
add_library(utf8cpp INTERFACE IMPORTED)
target_link_libraries(utf8cpp INTERFACE ts_win_headers)

# pugixml's -dev package holds no sources: its Debian source package, fetched and checked by apt
# (scripts/windows_sources.sh), is compiled here.
set(TS_PUGIXML_SOURCE_DIR ${PROJECT_SOURCE_DIR}/build/sources/pugixml CACHE PATH
    "pugixml's source tree (scripts/windows_sources.sh fetches it)")
if(NOT EXISTS ${TS_PUGIXML_SOURCE_DIR}/src/pugixml.cpp)
  message(FATAL_ERROR "${TS_PUGIXML_SOURCE_DIR}/src/pugixml.cpp is missing: run scripts/windows_sources.sh")
endif()
add_library(ts_pugixml STATIC ${TS_PUGIXML_SOURCE_DIR}/src/pugixml.cpp)
target_include_directories(ts_pugixml SYSTEM PUBLIC ${TS_PUGIXML_SOURCE_DIR}/src)
set_target_properties(ts_pugixml PROPERTIES UNITY_BUILD OFF)
add_library(pugixml::pugixml ALIAS ts_pugixml)

# GoogleTest from the sources Debian's googletest package installs.
if(TS_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/third_party/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main gmock gmock_main)
    target_compile_options(${t} PRIVATE -w -O0)
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
endif()
