# FindOpenCVModules: imported targets OpenCV::<module> for the OpenCV modules
# named as COMPONENTS. OpenCV's own CMake package is used where it is installed
# (an OpenCV built from source, on any platform, whose library names carry the
# version on Windows); otherwise the libraries of Debian's per-module -dev
# packages, which ship no CMake package, are found one by one.
find_package(OpenCV QUIET CONFIG COMPONENTS ${OpenCVModules_FIND_COMPONENTS})
if(OpenCV_FOUND)
  set(OpenCVModules_INCLUDE_DIR ${OpenCV_INCLUDE_DIRS})
  foreach(_module IN LISTS OpenCVModules_FIND_COMPONENTS)
    if(NOT TARGET OpenCV::${_module})
      add_library(OpenCV::${_module} INTERFACE IMPORTED)
      target_link_libraries(OpenCV::${_module} INTERFACE opencv_${_module})
    endif()
  endforeach()
  include(FindPackageHandleStandardArgs)
  find_package_handle_standard_args(OpenCVModules REQUIRED_VARS OpenCV_DIR VERSION_VAR OpenCV_VERSION)
  return()
endif()

find_path(OpenCVModules_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
set(_zam_required OpenCVModules_INCLUDE_DIR)
foreach(_module IN LISTS OpenCVModules_FIND_COMPONENTS)
  find_library(OpenCVModules_${_module}_LIBRARY opencv_${_module})
  list(APPEND _zam_required OpenCVModules_${_module}_LIBRARY)
  if(OpenCVModules_${_module}_LIBRARY AND NOT TARGET OpenCV::${_module})
    add_library(OpenCV::${_module} UNKNOWN IMPORTED)
    set_target_properties(OpenCV::${_module} PROPERTIES
      IMPORTED_LOCATION ${OpenCVModules_${_module}_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${OpenCVModules_INCLUDE_DIR})
  endif()
endforeach()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVModules REQUIRED_VARS ${_zam_required})
