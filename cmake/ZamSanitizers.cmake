# ZAM_SANITIZER: build everything with AddressSanitizer (with UBSan and leak
# checks) or ThreadSanitizer.
set(ZAM_SANITIZER "" CACHE STRING "address or thread")
if(ZAM_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(ZAM_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT ZAM_SANITIZER STREQUAL "")
  message(FATAL_ERROR "ZAM_SANITIZER must be address or thread, not '${ZAM_SANITIZER}'")
endif()
