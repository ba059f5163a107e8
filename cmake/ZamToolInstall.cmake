# Installs zamcv with its manual page and, in its package, the README. The
# tool finds the library and ZamLib as the library does, from its own place
# (bin/ beside lib/). The page is written from the tool's option and command
# tables by zamcv_manpage, on systems where the built programs run and have
# man pages.
include(ZamRunPath)
zam_set_install_runpath(zamcv ${CMAKE_INSTALL_BINDIR})
zam_windows_resources(zamcv "ZamOpenCVTools command-line tool")
install(TARGETS zamcv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
# Only into the package: an installation from the sources has the README in
# the library's documentation folder already.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zamcv
  COMPONENT tool EXCLUDE_FROM_ALL)

if(CMAKE_SYSTEM_NAME STREQUAL CMAKE_HOST_SYSTEM_NAME AND NOT WIN32)
  add_executable(zamcv_manpage zamcv/manpage.cpp)
  target_link_libraries(zamcv_manpage PRIVATE zamcv_commands zam_warnings)
  set(_zamcv_page ${CMAKE_CURRENT_BINARY_DIR}/zamcv.1.gz)
  add_custom_command(OUTPUT ${_zamcv_page}
    COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:zamcv_manpage>
            -DTEMPLATE=${PROJECT_SOURCE_DIR}/docs/zamcv.1.in -DOUTPUT=${_zamcv_page}
            -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/ZamManPage.cmake
    DEPENDS zamcv_manpage ${PROJECT_SOURCE_DIR}/docs/zamcv.1.in
            ${PROJECT_SOURCE_DIR}/cmake/ZamManPage.cmake
    COMMENT "Writing zamcv's manual page from its option and command tables"
    VERBATIM)
  add_custom_target(zamcv_man ALL DEPENDS ${_zamcv_page})
  install(FILES ${_zamcv_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)

  find_program(MAN_EXECUTABLE man)
  if(MAN_EXECUTABLE AND PROJECT_IS_TOP_LEVEL AND BUILD_TESTING)
    add_test(NAME zamcv.manual_page_renders_every_command_without_warnings
      COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
              ${MAN_EXECUTABLE} --warnings -l ${_zamcv_page})
    set_tests_properties(zamcv.manual_page_renders_every_command_without_warnings PROPERTIES
      PASS_REGULAR_EXPRESSION "   track.*   corners.*   match"
      FAIL_REGULAR_EXPRESSION "warning:")
  endif()
endif()
