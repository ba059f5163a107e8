# zam_set_install_runpath(TARGET DIR): TARGET, installed into DIR (relative to
# the prefix), finds the library and the bundled ZamLib from its own place
# ($ORIGIN), whatever the prefix; a system ZamLib off the linker's default
# directories is found where it was at build time.
include_guard(GLOBAL)
function(zam_set_install_runpath target dir)
  set(libdirs ${CMAKE_INSTALL_LIBDIR})
  if(ZAM_ZAMLIB STREQUAL "bundled")
    list(APPEND libdirs ${ZAM_PRIVATE_LIBDIR})
  endif()
  set(runpath "")
  foreach(libdir IN LISTS libdirs)
    file(RELATIVE_PATH to_libdir /${dir} /${libdir})
    string(REGEX REPLACE "/$" "" entry "$ORIGIN/${to_libdir}")
    list(APPEND runpath "${entry}")
  endforeach()
  if(ZAM_ZAMLIB STREQUAL "system")
    get_filename_component(zamlib_dir ${ZamLib_LIBRARY} DIRECTORY)
    if(NOT zamlib_dir IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
      list(APPEND runpath ${zamlib_dir})
    endif()
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${runpath}")
endfunction()
