# The installed library and tool find the tree's own libraries from their own
# place: each libZam* they load resolves inside the prefix with no search path
# given, so a prefix can be moved and still works.
#   -DPREFIX=<install prefix> -DLIBRARY=<library, relative> [-DEXECUTABLE=<tool, relative>]
set(args LIBRARIES ${PREFIX}/${LIBRARY})
if(EXECUTABLE)
  list(APPEND args EXECUTABLES ${PREFIX}/${EXECUTABLE})
endif()
file(GET_RUNTIME_DEPENDENCIES ${args}
  RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved
  PRE_INCLUDE_REGEXES "libZam" PRE_EXCLUDE_REGEXES ".*")
set(ours 0)
foreach(library IN LISTS resolved)
  math(EXPR ours "${ours} + 1")
  string(FIND "${library}" "${PREFIX}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${library} is not in ${PREFIX}")
  endif()
endforeach()
if(unresolved OR ours EQUAL 0)
  message(FATAL_ERROR "not found from ${PREFIX}: ${unresolved}")
endif()
message(STATUS "found in ${PREFIX}: ${resolved}")
