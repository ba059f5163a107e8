# What differs between compilers and platforms, each behind a check, so that
# the rest of the build states only what it wants.

# zam_bind_exports_locally(TARGET): calls between a shared library's own
# exported functions bind inside it rather than through the PLT, where the
# linker can do that (ELF's -Bsymbolic-functions). A DLL's calls to its own
# functions are direct already.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-Bsymbolic-functions" ZAM_HAVE_BSYMBOLIC_FUNCTIONS)
function(zam_bind_exports_locally target)
  if(ZAM_HAVE_BSYMBOLIC_FUNCTIONS AND NOT WIN32)
    target_link_options(${target} PRIVATE LINKER:-Bsymbolic-functions)
  endif()
endfunction()

# zam_unloadable(TARGET): the shared library leaves the process at its last
# dlclose. GCC marks the static locals of libstdc++'s inline functions (the
# digit table behind std::to_string among them) as unique symbols, and glibc
# never unloads a library that defines one; without the marking each library
# keeps its own copy of such a constant, which is all they are.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fno-gnu-unique ZAM_HAVE_NO_GNU_UNIQUE)
function(zam_unloadable target)
  if(ZAM_HAVE_NO_GNU_UNIQUE)
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
endfunction()

# Windows has no run path: a program finds its DLLs beside it, so the tree's
# programs and DLLs are all built into one directory.
if(WIN32 AND NOT CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()

# Test programs built for another platform run only under an emulator, so
# GoogleTest's cases are listed when ctest runs, not while building.
if(CMAKE_CROSSCOMPILING)
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
