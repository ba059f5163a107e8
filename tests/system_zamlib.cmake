# Builds and tests the library against a ZamLib installed on its own: the tree's
# ZamLib layer is built alone and installed into a prefix, then the library and
# its tests and the tool are built with ZAM_ZAMLIB=system against that prefix
# and the tests run; that build, installed, gives a tool that starts from the
# install, and the consumer is built against its package and pkg-config file.
#   -DSOURCE_DIR=<tree> -DWORK=<scratch folder> -DGENERATOR=<generator>
#   -DDATA_DIR=<the tests' sample data> [-DEMULATOR=<runner>] [-DSUFFIX=<.exe>]
#   -DOPTIONS_FILE=<script that sets PREFIX_PATH and OPTIONS, the options of every build>
#   -DWERROR=<ZAM_WERROR of the tree's builds>
#   -DJOBS=<parallel jobs>
include(${OPTIONS_FILE})
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/zamlib-prefix)

function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(tree_options ${OPTIONS} "-DCMAKE_PREFIX_PATH=${PREFIX_PATH}" -DZAM_WERROR=${WERROR})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/zamlib -B ${WORK}/zamlib -G ${GENERATOR} ${tree_options})
run(${CMAKE_COMMAND} --build ${WORK}/zamlib --parallel ${JOBS})
run(${CMAKE_COMMAND} --install ${WORK}/zamlib --prefix ${prefix})

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK}/library -G ${GENERATOR} ${tree_options}
    -DZAM_ZAMLIB=system -DZamLib_ROOT=${prefix} -DZAM_BUILD_TOOLS=ON -DZAM_TEST_DATA_DIR=${DATA_DIR})
file(STRINGS ${WORK}/library/CMakeCache.txt found REGEX "^ZamLib_LIBRARY:")
if(EXISTS ${WORK}/library/zamlib OR NOT found MATCHES "=${prefix}/")
  message(FATAL_ERROR "the system build did not take the ZamLib in ${prefix}: ${found}")
endif()
run(${CMAKE_COMMAND} --build ${WORK}/library --parallel ${JOBS})
run(${CMAKE_CTEST_COMMAND} --test-dir ${WORK}/library -L library --output-on-failure
    --parallel ${JOBS})

run(${CMAKE_COMMAND} --install ${WORK}/library --prefix ${WORK}/stage)
run(${EMULATOR} ${WORK}/stage/bin/zamcv${SUFFIX} --version)
# The prefix list goes in a cache script: on the command line it would be split.
file(WRITE ${WORK}/consumer_prefix.cmake
  "set(CMAKE_PREFIX_PATH [==[${WORK}/stage;${PREFIX_PATH}]==] CACHE STRING \"\")\n")
foreach(mode package pkg-config)
  run(${CMAKE_COMMAND} -C ${WORK}/consumer_prefix.cmake -S ${SOURCE_DIR}/tests/consumer
      -B ${WORK}/consumer-${mode} -G ${GENERATOR} ${OPTIONS} -DZAM_CONSUMER_MODE=${mode})
  run(${CMAKE_COMMAND} --build ${WORK}/consumer-${mode})
  run(${EMULATOR} ${WORK}/consumer-${mode}/consumer${SUFFIX})
endforeach()
