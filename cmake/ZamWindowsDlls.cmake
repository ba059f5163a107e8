# Install-time half of ZamWindowsBundle: copies into the installation's bin/
# every DLL that its DLLs and programs import, directly or not, and that is not
# there yet, found in _zam_dll_dirs. A DLL found nowhere must be one of
# Windows' own: one that a system import library in _zam_compiler_dirs covers.
# With install/strip the copies are stripped as our own files are.
set(_zam_bin "${CMAKE_INSTALL_PREFIX}/bin")
file(GLOB _zam_libraries "$ENV{DESTDIR}${_zam_bin}/*.dll")
file(GLOB _zam_programs "$ENV{DESTDIR}${_zam_bin}/*.exe")
file(GET_RUNTIME_DEPENDENCIES
  LIBRARIES ${_zam_libraries}
  EXECUTABLES ${_zam_programs}
  DIRECTORIES "$ENV{DESTDIR}${_zam_bin}" ${_zam_dll_dirs}
  RESOLVED_DEPENDENCIES_VAR _zam_resolved
  UNRESOLVED_DEPENDENCIES_VAR _zam_unresolved)

foreach(_zam_dll IN LISTS _zam_unresolved)
  string(TOLOWER "${_zam_dll}" _zam_name)
  string(REGEX REPLACE "\\.dll$" "" _zam_name "${_zam_name}")
  find_file(_zam_implib lib${_zam_name}.a PATHS ${_zam_compiler_dirs} NO_DEFAULT_PATH NO_CACHE)
  if(NOT _zam_implib)
    message(FATAL_ERROR "${_zam_dll}: imported by the installed files, found nowhere")
  endif()
  unset(_zam_implib)
endforeach()

foreach(_zam_dll IN LISTS _zam_resolved)
  get_filename_component(_zam_dir "${_zam_dll}" DIRECTORY)
  if(NOT _zam_dir STREQUAL "$ENV{DESTDIR}${_zam_bin}")
    # The file itself under the name imported, where the folder holds a link.
    get_filename_component(_zam_name "${_zam_dll}" NAME)
    file(REAL_PATH "${_zam_dll}" _zam_file)
    file(INSTALL "${_zam_file}" DESTINATION "${_zam_bin}" RENAME "${_zam_name}")
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND ${_zam_strip} --strip-unneeded "$ENV{DESTDIR}${_zam_bin}/${_zam_name}"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endif()
endforeach()
