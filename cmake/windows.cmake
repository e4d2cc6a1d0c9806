# The Windows tree: kvit10.dll, the 1C add-in for Windows, the interface wrapper and binder they
# share, the fake core driver as tessel_driver.dll, stand-ins of the four Qt libraries that the
# lookup loads beside the core driver, and the tests, which ctest runs under wine.
option(TS_BUILD_TESTS "Build the tests" ON)

add_compile_options(-Wall -Wextra -Werror)
# The libraries and programs carry the compiler's run-time libraries inside: nothing of the
# compiler has to be installed beside them on the Windows side.
add_link_options(-static -static-libgcc -static-libstdc++)
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
# Our libraries are named as Windows names them: kvit10.dll, not libkvit10.dll.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")

list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
include(windows_dependencies)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TS_WINDOWS_BITS 32)
else()
  set(TS_WINDOWS_BITS 64)
endif()

add_subdirectory(src/protocol)
add_subdirectory(src/loader)
add_subdirectory(src/addin)
add_subdirectory(tools/fake_core)
add_subdirectory(tools/qt_standins)
if(TS_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
