# Compiler settings shared by the library and the ZamLib layer built alone:
# C++17, hidden symbols unless exported, warnings (errors with ZAM_WERROR), the
# sanitizer of ZAM_SANITIZER, and what differs between compilers and platforms.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
if(PROJECT_IS_TOP_LEVEL AND NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

option(ZAM_WERROR "Treat warnings as errors" OFF)
include(ZamWarnings)
include(ZamSanitizers)
include(ZamPortability)
