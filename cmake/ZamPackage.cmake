# Packages. On Windows two zips, made by `cpack -G ZIP` (scripts/package
# --win32 or --win64): the whole installation, ZamOpenCVTools-VERSION-win32.zip
# (win64), under one folder of that name with bin/, lib/, include/, share/ and
# examples/; and beside it ZamOpenCVTools-VERSION-win32-dbg.zip, the debug
# information split from the binaries (ZamWindowsDebug.cmake), which unzipped
# over the first puts each FILE.debug beside its FILE.
if(WIN32)
  set(CPACK_PACKAGE_NAME ZamOpenCVTools)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # Stripped by the script below, once the debug information is split off.
  set(CPACK_STRIP_FILES OFF)
  set(ZAM_WINDOWS_OBJCOPY ${CMAKE_OBJCOPY})
  set(ZAM_WINDOWS_OBJDUMP ${CMAKE_OBJDUMP})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ZamWindowsDebug.cmake.in ZamWindowsDebug.cmake @ONLY)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/ZamWindowsDebug.cmake)
  include(CPack)
  return()
endif()

# Debian packages, made by `cpack -G DEB` in a build configured with
# CMAKE_INSTALL_PREFIX=/usr (scripts/package does both), one per component:
#   libzamopencvtools1     runtime: the shared library (and the bundled ZamLib
#                          in the library's private directory)
#   libzamopencvtools-dev  development: headers, CMake package, pkg-config file
#   zamcv                  tool: zamcv, its image codecs and its manual page
#   zamcv-preview          preview: zamcv's preview window (--show), where it is
#                          built; apart, since highgui brings Qt, which most runs
#                          never need
# Each carries its copyright file and changelog in /usr/share/doc/<package>.
set(_zam_packages runtime libzamopencvtools1 development libzamopencvtools-dev tool zamcv)
set(CPACK_COMPONENTS_ALL runtime development tool)
if(TARGET zamcv_preview_module)
  list(APPEND _zam_packages preview zamcv-preview)
  list(APPEND CPACK_COMPONENTS_ALL preview)
endif()
set(_zam_debian_version ${PROJECT_VERSION}-1)

set(CPACK_PACKAGE_NAME zamopencvtools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZamOpenCVTools developers <zamopencvtools@users.noreply.invalid>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SOURCE zamopencvtools)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_STRIP_FILES ON)
# Dependencies on other packages come from the libraries the binaries load;
# ours are found in the build tree and depended on by component.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/zamlib)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libzamopencvtools1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "OpenCV operations on ZamLib images and point arrays
ZamOpenCVTools gives programs written against the ZamLib image library corner
detection, sub-pixel refinement, pyramidal Lucas-Kanade tracking, template
matching and marker drawing from OpenCV, in ZamLib's own types. Results are
those of OpenCV called directly.
.
This package contains the shared library.")
# The shlibs entry names the public library only: the bundled ZamLib is private.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/shlibs.in debian/shlibs @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/triggers debian/triggers COPYONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${PROJECT_BINARY_DIR}/debian/shlibs ${PROJECT_BINARY_DIR}/debian/triggers)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzamopencvtools-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libopencv-core-dev, libopencv-imgproc-dev")
# The README's example reads and writes image files with OpenCV's imgcodecs.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "libopencv-imgcodecs-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "OpenCV operations on ZamLib images - development files
ZamOpenCVTools gives programs written against the ZamLib image library corner
detection, sub-pixel refinement, pyramidal Lucas-Kanade tracking, template
matching and marker drawing from OpenCV, in ZamLib's own types.
.
This package contains the headers, the CMake package and the pkg-config file.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME zamcv)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
set(CPACK_DEBIAN_TOOL_DESCRIPTION "corner detection, tracking and template matching tool
zamcv finds corners in images, tracks them through videos and image sequences
with pyramidal Lucas-Kanade flow, and finds templates in images, writing the
results marked into images or videos. It is built on ZamOpenCVTools.")
if(TARGET zamcv_preview_module)
  # Suggests, not Recommends: apt installs what is recommended by default, and
  # the window (with highgui's Qt, some 300 packages) serves only --show, which
  # most runs, scripted or on a machine without a display, never use; --show
  # names the package where it is missing.
  # Named after the module's file, as zamcv names it when it is missing.
  get_target_property(CPACK_DEBIAN_PREVIEW_PACKAGE_NAME zamcv_preview_module OUTPUT_NAME)
  set(CPACK_DEBIAN_TOOL_PACKAGE_SUGGESTS ${CPACK_DEBIAN_PREVIEW_PACKAGE_NAME})
  set(CPACK_DEBIAN_PREVIEW_PACKAGE_SECTION graphics)
  # The module is loaded by this very zamcv, so only the same version will do.
  set(CPACK_COMPONENT_PREVIEW_DEPENDS tool)
  set(CPACK_DEBIAN_PREVIEW_DESCRIPTION "preview window for zamcv
zamcv track --show shows each annotated frame in a window while the run goes
on, with keys to pause, step and stop. This package contains the window, which
zamcv loads only for --show; it brings OpenCV's highgui and its toolkit.")
endif()

# Debian's per-package documents, installed only into the packages.
string(TIMESTAMP ZAM_DEBIAN_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP ZAM_DEBIAN_YEAR "%Y" UTC)
find_program(GZIP_EXECUTABLE gzip)
while(_zam_packages)
  list(POP_FRONT _zam_packages _zam_component ZAM_DEBIAN_PACKAGE)
  set(_zam_dir ${PROJECT_BINARY_DIR}/debian/${ZAM_DEBIAN_PACKAGE})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${_zam_dir}/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${_zam_dir}/changelog.Debian @ONLY)
  # Best compression, without name or time stamp, as Debian's tools leave it.
  execute_process(COMMAND ${GZIP_EXECUTABLE} -9 -n -f -k ${_zam_dir}/changelog.Debian
    COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${_zam_dir}/copyright ${_zam_dir}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZAM_DEBIAN_PACKAGE}
    COMPONENT ${_zam_component} EXCLUDE_FROM_ALL)
endwhile()

include(CPack)
