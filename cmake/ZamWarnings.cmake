# zam_warnings: the warning flags every target of this tree builds with, in the
# compiler's own spelling; errors with ZAM_WERROR.
add_library(zam_warnings INTERFACE)
if(MSVC)
  target_compile_options(zam_warnings INTERFACE /W4 $<$<BOOL:${ZAM_WERROR}>:/WX>)
else()
  target_compile_options(zam_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wold-style-cast
    $<$<BOOL:${ZAM_WERROR}>:-Werror>)
endif()
