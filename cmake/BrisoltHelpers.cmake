# Folder-based source collection shared by the native, Windows and fuzz builds.
# Every rule that maps a folder to a target lives here, so adding a file never
# needs an edit to a CMake list.

# brisolt_glob(<var> <pattern>...) - sorted list of matching files, re-checked
# at every build (CONFIGURE_DEPENDS) so new files are picked up.
function(brisolt_glob var)
  set(patterns)
  foreach(p IN LISTS ARGN)
    list(APPEND patterns "${BRISOLT_SOURCE_DIR}/${p}")
  endforeach()
  file(GLOB files CONFIGURE_DEPENDS ${patterns})
  list(SORT files)
  set(${var} "${files}" PARENT_SCOPE)
endfunction()

# brisolt_library(<name> SOURCES <files...> [LINK <libs...>])
# A static library when there are sources, else an INTERFACE library with the
# same name so that dependents link unchanged while a folder is still empty.
function(brisolt_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;LINK" ${ARGN})
  if(arg_SOURCES)
    add_library(${name} STATIC ${arg_SOURCES})
    target_link_libraries(${name} PUBLIC brisolt_options ${arg_LINK})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE brisolt_options ${arg_LINK})
  endif()
endfunction()

# brisolt_test_executable(<name> <folder> [LINK <libs...>] [OUT <var>])
# One GoogleTest executable from <folder>/*_test.cpp; skipped when the folder
# has no tests yet. Sets <OUT> to TRUE when the target was made.
function(brisolt_test_executable name folder)
  cmake_parse_arguments(arg "" "OUT" "LINK" ${ARGN})
  brisolt_glob(srcs "${folder}/*_test.cpp")
  if(NOT srcs)
    if(arg_OUT)
      set(${arg_OUT} FALSE PARENT_SCOPE)
    endif()
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${arg_LINK})
  if(arg_OUT)
    set(${arg_OUT} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Names of the Windows-side test executables and the folder each one is made
# from. The native build uses this table to register them as Wine tests, the
# Windows build to compile them.
set(BRISOLT_WIN_TEST_SUITES
  "core_win_tests=tests/core/win"
  "installer_win_tests=tests/installer/win"
  "net_win_tests=tests/net/win")
