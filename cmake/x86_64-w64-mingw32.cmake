# Toolchain for the 64-bit Windows build (x86-64, SEH exceptions): see mingw-w64.cmake.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZAM_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
