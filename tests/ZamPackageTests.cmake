# The library as its users take it: installed into a prefix and found through
# CMake or pkg-config, added with add_subdirectory, built against a ZamLib
# installed on its own, the README's program, the Debian packages and the
# Windows zip. Each carries the label "package".
get_property(_zam_tests_before DIRECTORY PROPERTY TESTS)
include(ProcessorCount)
ProcessorCount(_jobs)
if(_jobs EQUAL 0)
  set(_jobs 2)
endif()

# Nested builds use the tree's toolchain, build type and flags: a sanitized
# library only loads into a sanitized program.
set(_stage ${CMAKE_CURRENT_BINARY_DIR}/stage)
list(JOIN ZAM_SANITIZER_FLAGS " " _sanitizer_flags)
set(_prefix_path ${_stage} ${CMAKE_PREFIX_PATH})
string(REPLACE ";" "$<SEMICOLON>" _prefix_path "${_prefix_path}")
set(_nested_options -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} ${_sanitizer_flags}"
  "-DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS} ${_sanitizer_flags}")
if(CMAKE_TOOLCHAIN_FILE)
  list(APPEND _nested_options -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
endif()
set(_consumer_options -DCMAKE_PREFIX_PATH=${_prefix_path} ${_nested_options})
# zam_find_dlls_in(TEST DIR...): on Windows, TEST's programs find DLLs in the
# DIRs too, as on the search path (PATH, and WINEPATH under Wine): DLLs that
# are not beside the program that loads them.
function(zam_find_dlls_in test)
  if(WIN32)
    list(TRANSFORM ARGN PREPEND "PATH=path_list_prepend:" OUTPUT_VARIABLE path)
    list(JOIN ARGN "\\;" wine_path)
    set_property(TEST ${test} PROPERTY ENVIRONMENT_MODIFICATION
      ${path} "WINEPATH=string_prepend:${wine_path}\\;")
  endif()
endfunction()

# zam_build_and_test(NAME SOURCE_DIR [OPTIONS option...] COMMAND command...):
# a test that builds SOURCE_DIR as a project of its own and runs the command in
# its build. A program of that build, named without a path, runs through the
# emulator when built for another platform.
function(zam_build_and_test name source)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "COMMAND;OPTIONS")
  set(build ${CMAKE_CURRENT_BINARY_DIR}/${name})
  list(GET arg_COMMAND 0 program)
  if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT IS_ABSOLUTE "${program}")
    list(REMOVE_AT arg_COMMAND 0)
    list(PREPEND arg_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${build}/${program}${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_CTEST_COMMAND}
      --build-and-test ${source} ${build}
      --build-generator ${CMAKE_GENERATOR}
      --build-options ${_consumer_options} ${arg_OPTIONS}
      --test-command ${arg_COMMAND})
  # The installed DLLs, and those a nested build of the tree makes.
  zam_find_dlls_in(${name} ${_stage}/bin ${build}/bin)
endfunction()

add_test(NAME Package.Install
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${_stage})
set_tests_properties(Package.Install PROPERTIES FIXTURES_SETUP installed)
if(NOT WIN32)
  set(_runpath_args -DPREFIX=${_stage}
    -DLIBRARY=${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:ZamOpenCVTools>)
  if(TARGET zamcv)
    list(APPEND _runpath_args -DEXECUTABLE=${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:zamcv>)
  endif()
  add_test(NAME Package.InstalledFilesFindOurLibrariesFromAnyPrefix
    COMMAND ${CMAKE_COMMAND} ${_runpath_args} -P ${CMAKE_CURRENT_SOURCE_DIR}/check_runpath.cmake)
  set_tests_properties(Package.InstalledFilesFindOurLibrariesFromAnyPrefix
    PROPERTIES FIXTURES_REQUIRED installed)
endif()

set(_finders FindPackage PkgConfig)
set(_modes package pkg-config)
foreach(finder mode IN ZIP_LISTS _finders _modes)
  zam_build_and_test(Package.ConsumerBuildsWith${finder} ${CMAKE_CURRENT_SOURCE_DIR}/consumer
    OPTIONS -DZAM_CONSUMER_MODE=${mode} COMMAND consumer)
  set_tests_properties(Package.ConsumerBuildsWith${finder} PROPERTIES FIXTURES_REQUIRED installed)
endforeach()

# The README's program is the example's source, and works as printed.
add_test(NAME Example.ReadmeShowsTheProgram
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
          -DEXAMPLE=${PROJECT_SOURCE_DIR}/examples/track_frames.cpp
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_readme_example.cmake)
add_executable(example_frames example_frames.cpp)
target_link_libraries(example_frames PRIVATE
  OpenCV::core OpenCV::imgproc OpenCV::imgcodecs zam_warnings)
set(_example_build ${CMAKE_CURRENT_BINARY_DIR}/Example.MarksTrackedPointsInEveryFrame)
zam_build_and_test(Example.MarksTrackedPointsInEveryFrame ${PROJECT_SOURCE_DIR}/examples
  COMMAND ${CMAKE_COMMAND}
    -DEXAMPLE=${_example_build}/track_frames${CMAKE_EXECUTABLE_SUFFIX}
    -DHELPER=$<TARGET_FILE:example_frames> -DWORK=${_example_build}/run
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/run_example.cmake)
set_tests_properties(Example.MarksTrackedPointsInEveryFrame PROPERTIES FIXTURES_REQUIRED installed)

# Two builds of the whole library again: the source tree added to a consumer
# with add_subdirectory, and the library and its tests against a ZamLib
# installed on its own. They check how the tree builds, which a sanitizer does
# not change (the tests above run the same code under it), so sanitized
# configurations skip them.
if(NOT ZAM_SANITIZER)
  zam_build_and_test(Package.ConsumerAddsSubdirectoryWithoutGoogleTest
    ${CMAKE_CURRENT_SOURCE_DIR}/consumer
    OPTIONS -DZAM_CONSUMER_MODE=subdirectory -DZAM_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    COMMAND consumer)
  # Its prefix path starts with the stage, which on Windows holds OpenCV too:
  # it must not see a stage half installed.
  set_tests_properties(Package.ConsumerAddsSubdirectoryWithoutGoogleTest
    PROPERTIES FIXTURES_REQUIRED installed)

  # The nested builds' options go to a file, which keeps lists whole.
  set(_system_script "set(PREFIX_PATH [==[${CMAKE_PREFIX_PATH}]==])\n")
  foreach(option IN LISTS _nested_options)
    string(APPEND _system_script "list(APPEND OPTIONS [==[${option}]==])\n")
  endforeach()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/system_zamlib_options.cmake "${_system_script}")
  add_test(NAME Package.LibraryTestsPassAgainstSeparateZamLib
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/system-zamlib "-DGENERATOR=${CMAKE_GENERATOR}"
            -DDATA_DIR=${ZAM_TEST_DATA_DIR} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
            -DSUFFIX=${CMAKE_EXECUTABLE_SUFFIX} -DWERROR=${ZAM_WERROR}
            -DOPTIONS_FILE=${CMAKE_CURRENT_BINARY_DIR}/system_zamlib_options.cmake -DJOBS=${_jobs}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/system_zamlib.cmake)
  zam_find_dlls_in(Package.LibraryTestsPassAgainstSeparateZamLib
    ${CMAKE_CURRENT_BINARY_DIR}/system-zamlib/zamlib-prefix/bin
    ${CMAKE_CURRENT_BINARY_DIR}/system-zamlib/stage/bin)
endif()

# The Debian packages: lintian finds no errors, and programs build and run
# against them unpacked into a scratch root. For native, unsanitized builds.
find_program(DPKG_DEB dpkg-deb)
if(DPKG_DEB AND NOT CMAKE_CROSSCOMPILING AND NOT ZAM_SANITIZER)
  add_test(NAME Package.DebianPackagesPassLintianAndBuildConsumers
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/package --check
            --build-dir ${CMAKE_CURRENT_BINARY_DIR}/debian)
  set_tests_properties(Package.DebianPackagesPassLintianAndBuildConsumers
    PROPERTIES ENVIRONMENT ZAM_NO_INSTALL=1)
endif()

# The Windows zip, as a Windows developer receives it: unzipped under a folder
# with a space, its imports resolved, into a fresh Wine prefix, the tool run
# and the shipped example built against it alone. For the unsanitized Windows build.
if(WIN32 AND NOT ZAM_SANITIZER)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_windows --win64)
  else()
    set(_windows --win32)
  endif()
  add_test(NAME Package.WindowsZipWorksUnzippedInACleanWinePrefix
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/package ${_windows} --check
            --build-dir ${CMAKE_CURRENT_BINARY_DIR}/windows-zip)
  set_tests_properties(Package.WindowsZipWorksUnzippedInACleanWinePrefix
    PROPERTIES ENVIRONMENT ZAM_NO_INSTALL=1 TIMEOUT 1800)
endif()

get_property(_zam_package_tests DIRECTORY PROPERTY TESTS)
list(REMOVE_ITEM _zam_package_tests ${_zam_tests_before})
set_property(TEST ${_zam_package_tests} APPEND PROPERTY LABELS package)
