# Compiler settings shared by the library and the ZamLib layer built alone: the
# default build type, warnings (errors with ZAM_WERROR), the sanitizer of
# ZAM_SANITIZER, what differs between compilers and platforms, and
# zam_shared_library for what each shared library of the tree states itself.
if(PROJECT_IS_TOP_LEVEL AND NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING
    "Build type: Debug, Release, RelWithDebInfo or MinSizeRel" FORCE)
  set_property(CACHE CMAKE_BUILD_TYPE PROPERTY STRINGS Debug Release RelWithDebInfo MinSizeRel)
endif()

option(ZAM_WERROR "Treat warnings as errors" OFF)
include(ZamWarnings)
include(ZamSanitizers)
include(ZamPortability)

# zam_shared_library(TARGET): standard C++17 for the library and C++17 for
# whoever links it, symbols hidden unless exported, and on Windows the DLL named
# as programs load it (ZamOpenCVTools.dll, without MinGW's "lib"; the import
# library keeps it).
function(zam_shared_library target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  set_target_properties(${target} PROPERTIES
    CXX_STANDARD 17
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "")
  endif()
endfunction()
