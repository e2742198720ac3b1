# 64-bit Windows (x86_64-w64-mingw32). The test programs run under Wine's 64-bit loader.
set(SETUP_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
find_program(SETUP_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(SETUP_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SETUP_WINE64})
endif()
