# ZAM_SANITIZER: build everything with AddressSanitizer (with UBSan and leak
# checks) or ThreadSanitizer. ZAM_SANITIZER_FLAGS holds the flags, which the
# packaging test also hands to the program it builds against the package.
set(ZAM_SANITIZER "" CACHE STRING "address or thread")
if(ZAM_SANITIZER STREQUAL "address")
  set(ZAM_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(ZAM_SANITIZER STREQUAL "thread")
  set(ZAM_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT ZAM_SANITIZER STREQUAL "")
  message(FATAL_ERROR "ZAM_SANITIZER must be address or thread, not '${ZAM_SANITIZER}'")
endif()
# Fuzz targets need every object instrumented for libFuzzer's coverage, the
# library's included, and the tests' support library (which they link).
if(ZAM_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZAM_BUILD_FUZZERS needs clang (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}: "
      "configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(NOT ZAM_SANITIZER STREQUAL "address")
    message(FATAL_ERROR "ZAM_BUILD_FUZZERS needs -DZAM_SANITIZER=address")
  endif()
  list(APPEND ZAM_SANITIZER_FLAGS -fsanitize=fuzzer-no-link)
endif()
add_compile_options(${ZAM_SANITIZER_FLAGS})
add_link_options(${ZAM_SANITIZER_FLAGS})
