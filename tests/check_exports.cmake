# Compares the demangled functions that LIBRARY exports, less those of the C++
# runtime's namespaces, with the list in EXPECTED (one signature a line): an
# ELF library's dynamic symbols as nm lists them, a DLL's export table as
# OBJDUMP prints it, the names demangled by c++filt.
if(LIBRARY MATCHES "\\.dll$")
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY}
    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  # The names follow the "[Ordinal/Name Pointer] Table" heading, one a line.
  string(REGEX REPLACE ".*\\[Ordinal/Name Pointer\\] Table[^\n]*\n" "" listing "${listing}")
  set(entry "\t\\[ *[0-9]+\\] ")
else()
  find_program(NM nm REQUIRED)
  execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  set(entry "[0-9a-f]+ [TWiV] ")
endif()
string(REGEX MATCHALL "${entry}[^\n]+" symbols "${listing}")
list(TRANSFORM symbols REPLACE "^${entry}" "")
find_program(CXXFILT c++filt REQUIRED)
execute_process(COMMAND ${CXXFILT} -n ${symbols}
  OUTPUT_VARIABLE names COMMAND_ERROR_IS_FATAL ANY)

string(REPLACE "\n" ";" lines "${names}")
set(actual "")
foreach(name IN LISTS lines)
  if(name AND NOT name MATCHES "^(std::|__gnu_cxx::|cv::|_init$|_fini$|typeinfo|vtable|VTT)")
    list(APPEND actual "${name}")
  endif()
endforeach()
file(STRINGS ${EXPECTED} expected)
list(SORT actual)
list(SORT expected)
if(NOT actual STREQUAL expected)
  set(missing ${expected})
  list(REMOVE_ITEM missing ${actual})
  set(extra ${actual})
  list(REMOVE_ITEM extra ${expected})
  set(report "export table differs")
  foreach(kind missing extra)
    foreach(name IN LISTS ${kind})
      string(APPEND report "\n  ${kind}: ${name}")
    endforeach()
  endforeach()
  message(FATAL_ERROR "${report}")
endif()
list(LENGTH actual n)
message(STATUS "${n} exported functions, as listed")
