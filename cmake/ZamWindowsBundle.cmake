# On Windows, makes the installation complete as it is: the DLLs that our DLLs
# and programs import (OpenCV's, FFmpeg's, the MinGW runtime's) beside them in
# bin/, OpenCV's headers, import libraries and CMake package for building
# against the library, the examples with their CMake file, and in share/doc
# the licences of everything shipped, THIRD-PARTY, and the source of the LGPL
# libraries as built.
# What is a dependency is read from the installed files' import tables, not
# listed here; a DLL found nowhere must be one of Windows' own (one the MinGW
# system import libraries cover), or the installation fails naming it.

# Where the imported DLLs are looked for: the prefixes' bin/ folders, a
# separate ZamLib's, and the compiler's library folders (the MinGW runtime).
set(_zam_dll_dirs "")
foreach(_prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND _zam_dll_dirs ${_prefix}/bin)
endforeach()
if(ZAM_ZAMLIB STREQUAL "system")
  get_filename_component(_zam_zamlib_prefix "${ZamLib_LIBRARY}/../.." ABSOLUTE)
  list(APPEND _zam_dll_dirs ${_zam_zamlib_prefix}/bin)
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-search-dirs
  OUTPUT_VARIABLE _zam_search COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "\nlibraries: =([^\n]*)" _zam_search "\n${_zam_search}")
string(REPLACE ":" ";" _zam_compiler_dirs "${CMAKE_MATCH_1}")
list(APPEND _zam_dll_dirs ${_zam_compiler_dirs})

# OpenCV's CMake package names every module it was built with, so all of
# their DLLs are shipped with it, also those that nothing of ours imports.
get_target_property(_zam_implib opencv_core IMPORTED_IMPLIB_RELEASE)
get_filename_component(_zam_opencv_libdir "${_zam_implib}" DIRECTORY)
file(GLOB _zam_opencv_dlls ${_zam_opencv_libdir}/../bin/libopencv_*.dll)

install(CODE "
  set(_zam_shipped [[${_zam_opencv_dlls}]])
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND [[${CMAKE_OBJDUMP}]])
  set(_zam_dll_dirs [[${_zam_dll_dirs}]])
  set(_zam_compiler_dirs [[${_zam_compiler_dirs}]])
  set(_zam_strip [[${CMAKE_STRIP}]])
  include([[${CMAKE_CURRENT_LIST_DIR}/ZamWindowsDlls.cmake]])
" COMPONENT runtime)

# OpenCV's development files, from where the imported targets were found.
file(GLOB _zam_opencv_implibs ${_zam_opencv_libdir}/libopencv_*.dll.a)
install(FILES ${_zam_opencv_implibs} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(DIRECTORY ${_zam_opencv_libdir}/cmake/opencv4 DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake
  COMPONENT development)
install(DIRECTORY ${OpenCVModules_INCLUDE_DIR} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development)

# The prefixes' licence folders, THIRD-PARTY and sources (the dependency build,
# scripts/win32-deps, collects them there).
foreach(_prefix IN LISTS CMAKE_PREFIX_PATH)
  if(IS_DIRECTORY ${_prefix}/share/licenses)
    install(DIRECTORY ${_prefix}/share/licenses/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/licenses
      COMPONENT doc PATTERN THIRD-PARTY EXCLUDE)
  endif()
  if(EXISTS ${_prefix}/share/licenses/THIRD-PARTY)
    install(FILES ${_prefix}/share/licenses/THIRD-PARTY DESTINATION ${CMAKE_INSTALL_DOCDIR}
      COMPONENT doc)
  endif()
  if(IS_DIRECTORY ${_prefix}/share/source)
    install(DIRECTORY ${_prefix}/share/source DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
  endif()
endforeach()

# The examples, which build against the unzipped folder as they stand.
install(FILES ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt
  ${PROJECT_SOURCE_DIR}/examples/track_frames.cpp DESTINATION examples COMPONENT doc)
