# Installs the library (with the bundled ZamLib when built), the headers, a
# CMake package, a pkg-config file, and README and LICENSE. Components:
# runtime (shared libraries), development (headers, links, package files) and
# doc; the tool adds its own.
include(CMakePackageConfigHelpers)

# Where the ZamLib library is: relative to the prefix when bundled, as found otherwise.
if(ZAM_ZAMLIB STREQUAL "bundled")
  set(ZAM_ZAMLIB_LIBDIR "\${prefix}/${ZAM_PRIVATE_LIBDIR}")
else()
  get_filename_component(ZAM_ZAMLIB_LIBDIR ${ZamLib_LIBRARY} DIRECTORY)
endif()

include(ZamRunPath)
zam_set_install_runpath(ZamOpenCVTools ${CMAKE_INSTALL_LIBDIR})

install(TARGETS ZamOpenCVTools EXPORT ZamOpenCVToolsTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(DIRECTORY include/ ${CMAKE_CURRENT_BINARY_DIR}/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ZamOpenCVTools COMPONENT development)

set(_zam_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/ZamOpenCVTools)
install(EXPORT ZamOpenCVToolsTargets NAMESPACE ZamOpenCVTools:: DESTINATION ${_zam_cmakedir}
  COMPONENT development)
configure_file(cmake/ZamOpenCVToolsConfig.cmake.in ZamOpenCVToolsConfig.cmake @ONLY)
write_basic_package_version_file(ZamOpenCVToolsConfigVersion.cmake COMPATIBILITY SameMajorVersion)
set(_zam_package_files
  ${CMAKE_CURRENT_BINARY_DIR}/ZamOpenCVToolsConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/ZamOpenCVToolsConfigVersion.cmake
  cmake/FindOpenCVModules.cmake)
if(ZAM_ZAMLIB STREQUAL "system")
  list(APPEND _zam_package_files cmake/FindZamLib.cmake)
endif()
install(FILES ${_zam_package_files} DESTINATION ${_zam_cmakedir} COMPONENT development)

# pkg-config: the prefix is found from the file's own place, so the package
# works wherever it is installed (cmake --install --prefix). A program linking
# the bundled ZamLib is told where it lives, as it is not on the loader's path.
file(RELATIVE_PATH ZAM_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" ZAM_PC_TO_PREFIX "${ZAM_PC_TO_PREFIX}")
set(ZAM_PC_ZAMLIB_LIBS "-L\${zamlibdir} -lZamLib")
set(ZAM_PC_ZAMLIB_CFLAGS "")
if(ZAM_ZAMLIB STREQUAL "system")
  set(ZAM_PC_ZAMLIB_CFLAGS " -I${ZamLib_INCLUDE_DIR}")
elseif(NOT WIN32)
  set(ZAM_PC_ZAMLIB_LIBS "-L\${zamlibdir} -Wl,-rpath,\${zamlibdir} -lZamLib")
endif()
# OpenCV is linked under the names its libraries have here: OpenCV's own
# package may give them a version and a folder (libopencv_core460.dll.a on
# Windows); Debian's are plain -lopencv_core on the default path. On Windows
# the installation carries OpenCV, in its own lib/ and include/.
set(_zam_opencv_dirs "")
set(ZAM_PC_OPENCV_CFLAGS "-I${OpenCVModules_INCLUDE_DIR}")
if(WIN32)
  get_filename_component(_dir "${OpenCVModules_INCLUDE_DIR}" NAME)
  set(ZAM_PC_OPENCV_CFLAGS "-I\${includedir}/${_dir}")
endif()
foreach(_module imgproc core video)
  set(_file "")
  set(_name opencv_${_module})
  if(TARGET opencv_${_module})
    get_target_property(_file opencv_${_module} IMPORTED_IMPLIB_RELEASE)
    if(NOT _file)
      get_target_property(_file opencv_${_module} IMPORTED_LOCATION_RELEASE)
    endif()
  endif()
  if(_file)
    if(NOT WIN32)
      get_filename_component(_dir "${_file}" DIRECTORY)
      list(APPEND _zam_opencv_dirs "-L${_dir}")
    endif()
    get_filename_component(_name "${_file}" NAME_WE)
    string(REGEX REPLACE "^lib" "" _name "${_name}")
  endif()
  set(_zam_pc_${_module} "-l${_name}")
endforeach()
list(REMOVE_DUPLICATES _zam_opencv_dirs)
list(JOIN _zam_opencv_dirs " " _zam_opencv_dirs)
string(STRIP "${_zam_opencv_dirs} ${_zam_pc_imgproc} ${_zam_pc_core}" ZAM_PC_OPENCV_LIBS)
set(ZAM_PC_OPENCV_PRIVATE ${_zam_pc_video})
configure_file(cmake/ZamOpenCVTools.pc.in ZamOpenCVTools.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ZamOpenCVTools.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
if(WIN32)
  include(ZamWindowsBundle)
endif()
