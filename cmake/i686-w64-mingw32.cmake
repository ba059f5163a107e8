# Toolchain for the 32-bit Windows build (i686, dw2 exceptions): see mingw-w64.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZAM_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
