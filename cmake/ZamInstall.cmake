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
configure_file(cmake/ZamOpenCVTools.pc.in ZamOpenCVTools.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ZamOpenCVTools.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
