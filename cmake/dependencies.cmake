# Every third-party package of the project, found once for all targets.
find_package(Threads REQUIRED)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent Test)
find_package(Qt5 5.15 OPTIONAL_COMPONENTS SerialPort)
find_package(Protobuf 3.21 REQUIRED)
find_package(Boost 1.74 REQUIRED CONFIG COMPONENTS fiber context filesystem thread date_time)
find_package(fmt 9 REQUIRED CONFIG)
find_package(spdlog 1.10 REQUIRED CONFIG)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(pugixml CONFIG REQUIRED)
find_package(utf8cpp CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(DUKTAPE REQUIRED IMPORTED_TARGET duktape)
find_package(OpenSSL QUIET)

# Debian ships CAF 0.17 without CMake or pkg-config files: give it the target names CAF itself exports.
find_package(CAF 0.17 QUIET CONFIG COMPONENTS core io)
if(NOT CAF_FOUND)
  find_path(CAF_INCLUDE_DIR caf/all.hpp REQUIRED)
  foreach(comp core io)
    find_library(CAF_${comp}_LIBRARY caf_${comp} REQUIRED)
    if(NOT TARGET CAF::${comp})
      add_library(CAF::${comp} SHARED IMPORTED)
      set_target_properties(CAF::${comp} PROPERTIES
        IMPORTED_LOCATION ${CAF_${comp}_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${CAF_INCLUDE_DIR}
        INTERFACE_LINK_LIBRARIES Threads::Threads)
    endif()
  endforeach()
  set_property(TARGET CAF::io APPEND PROPERTY INTERFACE_LINK_LIBRARIES CAF::core)
endif()

find_package(JNI REQUIRED COMPONENTS JVM)
find_package(Java 17 REQUIRED COMPONENTS Development)
