# 32-bit Windows (i686-w64-mingw32), the system the setup program was made for. Built and checked, not run here.
set(SETUP_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
