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
add_compile_options(${ZAM_SANITIZER_FLAGS})
add_link_options(${ZAM_SANITIZER_FLAGS})
