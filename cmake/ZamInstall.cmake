# Installs both libraries, the headers, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS ZamLib ZamOpenCVTools EXPORT ZamOpenCVToolsTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY include/ zamlib/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ZamOpenCVTools)

set(_zam_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/ZamOpenCVTools)
install(EXPORT ZamOpenCVToolsTargets NAMESPACE ZamOpenCVTools:: DESTINATION ${_zam_cmakedir})
configure_file(cmake/ZamOpenCVToolsConfig.cmake.in ZamOpenCVToolsConfig.cmake @ONLY)
write_basic_package_version_file(ZamOpenCVToolsConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/ZamOpenCVToolsConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/ZamOpenCVToolsConfigVersion.cmake
  cmake/FindOpenCVModules.cmake
  DESTINATION ${_zam_cmakedir})

# The prefix is found from the file's own place, so the package works wherever
# it is installed (cmake --install --prefix).
file(RELATIVE_PATH ZAM_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" ZAM_PC_TO_PREFIX "${ZAM_PC_TO_PREFIX}")
# OpenCV is linked under the names its libraries have here: OpenCV's own
# package may give them a version and a folder (libopencv_core460.dll.a on
# Windows); Debian's are plain -lopencv_core on the default path.
set(ZAM_PC_OPENCV_LIBS "")
set(_dirs "")
foreach(_module imgproc core)
  set(_file "")
  if(TARGET opencv_${_module})
    get_target_property(_file opencv_${_module} IMPORTED_IMPLIB_RELEASE)
    if(NOT _file)
      get_target_property(_file opencv_${_module} IMPORTED_LOCATION_RELEASE)
    endif()
  endif()
  if(_file)
    get_filename_component(_dir "${_file}" DIRECTORY)
    get_filename_component(_name "${_file}" NAME_WE)
    string(REGEX REPLACE "^lib" "" _name "${_name}")
    if(NOT _dir IN_LIST _dirs)
      list(APPEND _dirs ${_dir})
      string(APPEND ZAM_PC_OPENCV_LIBS " -L${_dir}")
    endif()
    string(APPEND ZAM_PC_OPENCV_LIBS " -l${_name}")
  else()
    string(APPEND ZAM_PC_OPENCV_LIBS " -lopencv_${_module}")
  endif()
endforeach()
string(STRIP "${ZAM_PC_OPENCV_LIBS}" ZAM_PC_OPENCV_LIBS)
configure_file(cmake/ZamOpenCVTools.pc.in ZamOpenCVTools.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ZamOpenCVTools.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
