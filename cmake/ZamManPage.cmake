# Writes zamcv's manual page: the template with the sections that
# zamcv_manpage makes from the tool's option and command tables, so that the
# page always says what --help says. Run with cmake -P:
#   -DGENERATOR=<zamcv_manpage command, a list when it runs through an emulator>
#   -DTEMPLATE=<page template> -DOUTPUT=<page.1.gz> -DVERSION=<version>
foreach(section SYNOPSIS COMMANDS OPTIONS EXIT_STATUS)
  string(TOLOWER ${section} name)
  string(REPLACE "_" "-" name ${name})
  execute_process(COMMAND ${GENERATOR} ${name} OUTPUT_VARIABLE ZAMCV_${section}
    COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "\n$" "" ZAMCV_${section} "${ZAMCV_${section}}")
endforeach()
string(TIMESTAMP ZAMCV_DATE "%Y-%m-%d" UTC)

get_filename_component(page ${OUTPUT} NAME_WLE)
get_filename_component(dir ${OUTPUT} DIRECTORY)
set(page ${dir}/${page})
configure_file(${TEMPLATE} ${page} @ONLY)
# Compressed as manual pages are installed: best compression, no name or time stamp.
execute_process(COMMAND gzip -9 -n -c ${page} OUTPUT_FILE ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
