# zam_find: a find_package, pkg_check_modules or find_program whose failure
# names what to install, in one line, instead of the finder's list of missing
# variables: a new machine's configure says which Debian package it lacks.
#
#   zam_find(find_package GTest REQUIRED DEBIAN libgtest-dev)
#   zam_find(pkg_check_modules FFmpeg REQUIRED IMPORTED_TARGET libavcodec DEBIAN libavcodec-dev)
#   zam_find(find_program ZAM_FFMPEG ffmpeg REQUIRED DEBIAN ffmpeg)
#
# The first two arguments are the command and its first argument (the package,
# the prefix or the variable); the others but DEBIAN go to the command as given.
# Without REQUIRED nothing is reported. The scripts install the same packages
# from scripts/packages/*.list.

# zam_missing(WHAT PACKAGE...): stops the configure with one line saying that
# WHAT was not found and which Debian packages provide it. Library packages
# (-dev) carry the architecture of a multiarch cross build (ZAM_DEBIAN_ARCH,
# set by its toolchain file). A Windows build takes its libraries from
# CMAKE_PREFIX_PATH, not from Debian, and says so.
function(zam_missing what)
  if(WIN32)
    message(FATAL_ERROR " ${what} not found in CMAKE_PREFIX_PATH (${CMAKE_PREFIX_PATH}),"
      " where scripts/test builds the Windows libraries")
  endif()
  set(packages "")
  foreach(package IN LISTS ARGN)
    if(ZAM_DEBIAN_ARCH AND package MATCHES "-dev$")
      string(APPEND package ":${ZAM_DEBIAN_ARCH}")
    endif()
    list(APPEND packages ${package})
  endforeach()
  list(JOIN packages " " packages)
  # The leading space keeps CMake from wrapping the line.
  message(FATAL_ERROR " ${what} not found: install the Debian package(s) ${packages}")
endfunction()

# A macro, so that what the command sets (imported targets, result variables)
# is the caller's.
macro(zam_find command name)
  cmake_parse_arguments(_zam_find "REQUIRED" "" "DEBIAN" ${ARGN})
  if(NOT _zam_find_DEBIAN)
    message(FATAL_ERROR "zam_find(${command} ${name}): DEBIAN names no package")
  endif()
  cmake_language(CALL ${command} ${name} ${_zam_find_UNPARSED_ARGUMENTS})
  if("${command}" STREQUAL "find_program")
    set(_zam_find_found ${name})
  else()
    set(_zam_find_found ${name}_FOUND)
  endif()
  if(_zam_find_REQUIRED AND NOT ${_zam_find_found})
    zam_missing("${name}" ${_zam_find_DEBIAN})
  endif()
endmacro()
