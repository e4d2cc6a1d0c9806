# Windows, 32-bit (the deliverables of the 32-bit platforms).
set(TS_MINGW_PROCESSOR i686)
set(TS_WINE_TREE win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
