# FindOpenCVModules: imported targets OpenCV::<module> for the OpenCV modules
# named as COMPONENTS. OpenCV's own CMake package is used where it is installed
# (an OpenCV built from source, on any platform, whose library names carry the
# version on Windows); otherwise the libraries of Debian's per-module -dev
# packages, which ship no CMake package, are found one by one.
# _zam_opencv_package(): OpenCV::<module> over the targets of OpenCV's own
# package, when it is installed. A function, so that the package's variables
# stay inside; its cache entry OpenCV_DIR is left only where the caller set it.
function(_zam_opencv_package)
  if(NOT DEFINED OpenCV_DIR)
    set(caller_dir_unset TRUE)
  endif()
  find_package(OpenCV QUIET CONFIG COMPONENTS ${OpenCVModules_FIND_COMPONENTS})
  set(dir ${OpenCV_DIR})
  if(caller_dir_unset)
    unset(OpenCV_DIR CACHE)
  endif()
  if(NOT OpenCV_FOUND)
    return()
  endif()
  foreach(module IN LISTS OpenCVModules_FIND_COMPONENTS)
    if(NOT TARGET OpenCV::${module})
      add_library(OpenCV::${module} INTERFACE IMPORTED)
      target_link_libraries(OpenCV::${module} INTERFACE opencv_${module})
    endif()
  endforeach()
  include(FindPackageMessage)
  find_package_message(OpenCVModules "Found OpenCVModules: OpenCV ${OpenCV_VERSION} in ${dir}"
    "[${dir}][${OpenCVModules_FIND_COMPONENTS}]")
  set(OpenCVModules_FOUND TRUE PARENT_SCOPE)
  set(OpenCVModules_VERSION ${OpenCV_VERSION} PARENT_SCOPE)
  set(OpenCVModules_INCLUDE_DIR ${OpenCV_INCLUDE_DIRS} PARENT_SCOPE)
endfunction()

set(OpenCVModules_FOUND FALSE)
_zam_opencv_package()
if(OpenCVModules_FOUND)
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
# In this tree, a required module that is missing is named with its Debian package.
if(OpenCVModules_FIND_REQUIRED AND COMMAND zam_missing)
  set(_zam_missing "")
  foreach(_module IN LISTS OpenCVModules_FIND_COMPONENTS)
    if(NOT OpenCVModules_INCLUDE_DIR OR NOT OpenCVModules_${_module}_LIBRARY)
      list(APPEND _zam_missing ${_module})
    endif()
  endforeach()
  if(_zam_missing)
    list(TRANSFORM _zam_missing REPLACE "(.+)" "libopencv-\\1-dev" OUTPUT_VARIABLE _zam_debian)
    list(JOIN _zam_missing ", " _zam_missing)
    zam_missing("OpenCV's ${_zam_missing}" ${_zam_debian})
  endif()
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVModules REQUIRED_VARS ${_zam_required})
unset(_zam_required)
unset(_module)
