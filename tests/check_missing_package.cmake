# A configure that misses a package stops with one line naming the Debian
# package to install, for each kind of find the tree makes (a table of cases
# over the project missing_package/), and a multiarch build names it with its
# architecture. Run as cmake -DZAM_CMAKE_DIR=DIR -DWORK=DIR -P this file.
set(cases
  # case             | cache option          | what the line says
  "package|           |ZamNoSuchPackage not found: install the Debian package(s) libzam-no-such-dev"
  "package|-DZAM_DEBIAN_ARCH=i386|install the Debian package(s) libzam-no-such-dev:i386"
  "opencv_module|     |not found: install the Debian package(s) libopencv-zamnosuch-dev"
  "pkg_config_module| |ZamNoSuch not found: install the Debian package(s) libzam-no-such-dev"
  "program|           |ZAM_NO_SUCH not found: install the Debian package(s) zam-no-such-tools"
  # a program is the build machine's own, whatever the libraries' architecture
  "program|-DZAM_DEBIAN_ARCH=i386|install the Debian package(s) zam-no-such-tools")
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 option)
  list(GET fields 2 expected)
  string(STRIP "${name}" name)
  string(STRIP "${option}" option)
  file(REMOVE_RECURSE ${WORK}/${name})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/missing_package -B ${WORK}/${name}
            -DZAM_CMAKE_DIR=${ZAM_CMAKE_DIR} -DCASE=${name} ${option}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  string(REGEX MATCH "\n[^\n]*not found: install[^\n]*" line "\n${errors}")
  string(STRIP "${line}" line)
  if(status EQUAL 0)
    list(APPEND failures "${name} ${option}: configured")
    continue()
  endif()
  string(FIND "${line}" "${expected}" at)
  if(at LESS 0)
    list(APPEND failures "${name} ${option}: no line saying '${expected}' in:\n${errors}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "${failures}")
endif()
