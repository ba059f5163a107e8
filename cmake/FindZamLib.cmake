# FindZamLib: an installed ZamLib (ZamLib.h and its shared library), searched
# under ZamLib_ROOT first, then the usual places. Defines the imported target
# ZamLib::ZamLib, which brings OpenCV's core module with it (ZamLib.h includes
# its C header).
find_path(ZamLib_INCLUDE_DIR ZamLib.h HINTS ${_ZamLib_HINTS} PATH_SUFFIXES include)
find_library(ZamLib_LIBRARY ZamLib HINTS ${_ZamLib_HINTS} PATH_SUFFIXES lib)
mark_as_advanced(ZamLib_INCLUDE_DIR ZamLib_LIBRARY)

set(_ZamLib_missing "")
if(NOT ZamLib_INCLUDE_DIR)
  list(APPEND _ZamLib_missing ZamLib.h)
endif()
if(NOT ZamLib_LIBRARY)
  list(APPEND _ZamLib_missing "ZamLib's library")
endif()
list(JOIN _ZamLib_missing " and " _ZamLib_missing)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(ZamLib
  REQUIRED_VARS ZamLib_LIBRARY ZamLib_INCLUDE_DIR
  REASON_FAILURE_MESSAGE
    "cannot find ${_ZamLib_missing}, set ZamLib_ROOT to the prefix ZamLib is installed in")
unset(_ZamLib_missing)

if(ZamLib_FOUND AND NOT TARGET ZamLib::ZamLib)
  if(NOT TARGET OpenCV::core)
    find_package(OpenCVModules REQUIRED COMPONENTS core)
  endif()
  add_library(ZamLib::ZamLib UNKNOWN IMPORTED)
  set_target_properties(ZamLib::ZamLib PROPERTIES
    IMPORTED_LOCATION ${ZamLib_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${ZamLib_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES OpenCV::core)
endif()
