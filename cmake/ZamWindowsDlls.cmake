# Install-time half of ZamWindowsBundle: copies into the installation's bin/
# the DLLs of _zam_shipped, then every DLL that its DLLs and programs import,
# directly or not, and that is not there yet, found in _zam_dll_dirs. A DLL found nowhere must be one of
# Windows' own: one that a system import library in _zam_compiler_dirs covers.
# With install/strip the copies are stripped as our own files are.
set(_zam_bin "${CMAKE_INSTALL_PREFIX}/bin")

# _zam_copy(FILE): copies FILE into bin/ (the file itself where FILE is a link).
function(_zam_copy file)
  get_filename_component(name "${file}" NAME)
  file(REAL_PATH "${file}" real)
  file(INSTALL "${real}" DESTINATION "${_zam_bin}" RENAME "${name}")
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND ${_zam_strip} --strip-unneeded "$ENV{DESTDIR}${_zam_bin}/${name}"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endfunction()

# _zam_find_dll(NAME VAR): the file of the DLL NAME in the folders, ignoring
# case as Windows does (ours are imported as zamlib.dll), or VAR-NOTFOUND.
function(_zam_find_dll name var)
  string(TOLOWER "${name}" name)
  foreach(dir IN LISTS ARGN)
    file(GLOB dlls "${dir}/*.dll")
    foreach(dll IN LISTS dlls)
      get_filename_component(candidate "${dll}" NAME)
      string(TOLOWER "${candidate}" candidate)
      if(candidate STREQUAL name)
        set(${var} "${dll}" PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${var} "${var}-NOTFOUND" PARENT_SCOPE)
endfunction()

foreach(_zam_dll IN LISTS _zam_shipped)
  _zam_copy("${_zam_dll}")
endforeach()

# Each round copies what the installed files import; one that a DLL copied
# by name brings in is found in the next.
set(_zam_copied TRUE)
while(_zam_copied)
  set(_zam_copied FALSE)
  file(GLOB _zam_libraries "$ENV{DESTDIR}${_zam_bin}/*.dll")
  file(GLOB _zam_programs "$ENV{DESTDIR}${_zam_bin}/*.exe")
  file(GET_RUNTIME_DEPENDENCIES
    LIBRARIES ${_zam_libraries}
    EXECUTABLES ${_zam_programs}
    DIRECTORIES "$ENV{DESTDIR}${_zam_bin}" ${_zam_dll_dirs}
    RESOLVED_DEPENDENCIES_VAR _zam_resolved
    UNRESOLVED_DEPENDENCIES_VAR _zam_unresolved)

  foreach(_zam_dll IN LISTS _zam_resolved)
    get_filename_component(_zam_dir "${_zam_dll}" DIRECTORY)
    if(NOT _zam_dir STREQUAL "$ENV{DESTDIR}${_zam_bin}")
      _zam_copy("${_zam_dll}")
    endif()
  endforeach()

  foreach(_zam_dll IN LISTS _zam_unresolved)
    _zam_find_dll("${_zam_dll}" _zam_file "$ENV{DESTDIR}${_zam_bin}")
    if(_zam_file)
      continue()
    endif()
    _zam_find_dll("${_zam_dll}" _zam_file ${_zam_dll_dirs})
    if(_zam_file)
      _zam_copy("${_zam_file}")
      set(_zam_copied TRUE)
      continue()
    endif()
    string(TOLOWER "${_zam_dll}" _zam_name)
    string(REGEX REPLACE "\\.dll$" "" _zam_name "${_zam_name}")
    find_file(_zam_implib lib${_zam_name}.a PATHS ${_zam_compiler_dirs} NO_DEFAULT_PATH NO_CACHE)
    if(NOT _zam_implib)
      message(FATAL_ERROR "${_zam_dll}: imported by the installed files, found nowhere")
    endif()
    unset(_zam_implib)
  endforeach()
endwhile()
