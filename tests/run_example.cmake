# Runs the example program on frames the helper makes and checks that every
# frame it wrote carries crosses; bad command lines end with a message and exit
# code, an output folder that exists included.
#   -DEXAMPLE=<track_frames> -DHELPER=<example_frames> -DWORK=<scratch folder>
#   [-DEMULATOR=<runner for both programs>]
set(count 4)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/in)
execute_process(COMMAND ${EMULATOR} ${HELPER} make ${WORK}/in ${count} COMMAND_ERROR_IS_FATAL ANY)
set(frames "")
math(EXPR last "${count} - 1")
foreach(k RANGE ${last})
  string(APPEND frames ";${WORK}/in/frame_000${k}.png")
endforeach()

execute_process(COMMAND ${EMULATOR} ${EXAMPLE} ${WORK}/out ${frames} COMMAND_ERROR_IS_FATAL ANY)
foreach(k RANGE 1 ${last})
  execute_process(COMMAND ${EMULATOR} ${HELPER} check
    ${WORK}/in/frame_000${k}.png ${WORK}/out/frame_000${k}.png COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Bad command lines: "case|expected exit|arguments (, for ;)".
set(cases
  "output folder that exists|2|${WORK}/out,${WORK}/in/frame_0000.png,${WORK}/in/frame_0001.png"
  "one frame only|2|${WORK}/one,${WORK}/in/frame_0000.png"
  "unreadable frame|1|${WORK}/bad,${WORK}/in/frame_0000.png,${WORK}/in/missing.png")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 expected)
  list(GET case 2 args)
  string(REPLACE "," ";" args "${args}")
  execute_process(COMMAND ${EMULATOR} ${EXAMPLE} ${args} RESULT_VARIABLE result ERROR_VARIABLE message)
  if(NOT result EQUAL expected OR message STREQUAL "")
    message(FATAL_ERROR "${name}: exit ${result}, not ${expected}, message '${message}'")
  endif()
endforeach()
