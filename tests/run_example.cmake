# Runs the example program on frames the helper makes, and checks that every
# frame it wrote carries crosses, and that it refuses an output folder that exists.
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

execute_process(COMMAND ${EMULATOR} ${EXAMPLE} ${WORK}/out ${frames}
  RESULT_VARIABLE result ERROR_VARIABLE message)
if(NOT result EQUAL 2)
  message(FATAL_ERROR "an existing output folder gave exit ${result}, not 2: ${message}")
endif()
