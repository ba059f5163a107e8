# What the Windows toolchains share: Debian's MinGW-w64 cross compilers for
# ZAM_MINGW_TRIPLET, in their -posix variants (the default ones have no
# std::thread). Programs they build run under Wine through scripts/win32-run.
# Included by i686-w64-mingw32.cmake and x86_64-w64-mingw32.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${ZAM_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZAM_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZAM_MINGW_TRIPLET}-windres)

# Libraries, headers and packages come only from the MinGW runtime, the
# prefixes on CMAKE_PREFIX_PATH and the folders on the environment's
# ZAM_FIND_ROOT_PATH (a colon-separated list: where builds nested in this one
# install), never from the host's /usr.
string(REPLACE ":" ";" _zam_roots "$ENV{ZAM_FIND_ROOT_PATH}")
set(CMAKE_FIND_ROOT_PATH /usr/${ZAM_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH} ${_zam_roots})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks in the same places only (FFmpeg's files are in the
# prefixes), never in the host's own folders.
set(_zam_pc_dirs "")
foreach(_zam_root IN LISTS CMAKE_PREFIX_PATH _zam_roots)
  list(APPEND _zam_pc_dirs ${_zam_root}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" _zam_pc_dirs "${_zam_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_zam_pc_dirs}")
unset(ENV{PKG_CONFIG_PATH})

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/win32-run)
