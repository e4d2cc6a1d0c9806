# Windows, 64-bit.
set(TS_MINGW_PROCESSOR x86_64)
set(TS_WINE_TREE win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
