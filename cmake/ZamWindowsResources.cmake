# zam_windows_resources(TARGET DESCRIPTION): on Windows, gives TARGET (a DLL
# or a program) a version resource made from the project's version, so that
# Explorer and installers show what it is. A program also gets the manifest
# program.manifest (long paths), and in 32 bits is made large-address-aware
# (4 GB of address space under 64-bit Windows rather than 2).
# Elsewhere it does nothing.
#
#   zam_windows_resources(zamcv "ZamOpenCVTools command-line tool")
if(WIN32)
  enable_language(RC)
endif()

function(zam_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  set(ZAM_RC_MANIFEST "")
  if(type STREQUAL "EXECUTABLE")
    set(ZAM_RC_FILETYPE VFT_APP)
    # 1 is the manifest a process starts with, 24 the manifest resource type.
    set(ZAM_RC_MANIFEST "1 24 \"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program.manifest\"")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      target_link_options(${target} PRIVATE LINKER:--large-address-aware)
    endif()
  else()
    set(ZAM_RC_FILETYPE VFT_DLL)
  endif()
  set(ZAM_RC_DESCRIPTION "${description}")
  set(ZAM_RC_TARGET ${target})
  # The file's name is known at generation time only.
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version.rc.in ${target}-version.rc.in @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  file(GENERATE OUTPUT ${rc} INPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc.in)
  target_sources(${target} PRIVATE ${rc})
endfunction()
