# zam_warnings: the warning flags every target of this tree builds with; errors
# with ZAM_WERROR.
add_library(zam_warnings INTERFACE)
target_compile_options(zam_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wold-style-cast
  $<$<BOOL:${ZAM_WERROR}>:-Werror>)
