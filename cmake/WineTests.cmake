# Tests that run Windows programs under Wine. All of them need the "wine"
# fixture: two template prefixes (win64 = WoW64, win32) and one Xvfb display
# prepared once per ctest run under build/wine/. Each test then runs in its own
# copy of a template (tests/wine/with-prefix.sh), so they run in parallel.
set(BRISOLT_WINE_DIR "${CMAKE_BINARY_DIR}/wine")
set(BRISOLT_WITH_PREFIX "${BRISOLT_SOURCE_DIR}/tests/wine/with-prefix.sh")
set(BRISOLT_WINE_KINDS win64 win32)
set(BRISOLT_WINE_TIMEOUT 300 CACHE STRING "Time limit of one Wine test in seconds")

set(wine_env
  "BRISOLT_SOURCE_DIR=${BRISOLT_SOURCE_DIR}"
  "BRISOLT_BUILD_DIR=${CMAKE_BINARY_DIR}"
  "BRISOLT_BIN_DIR=${BRISOLT_BIN_DIR}"
  "BRISOLT_WIN_BIN_DIR=${BRISOLT_BIN_DIR}/win"
  "BRISOLT_WINE_DIR=${BRISOLT_WINE_DIR}"
  "BRISOLT_WITH_PREFIX=${BRISOLT_WITH_PREFIX}"
  "BRISOLT_LIB=${BRISOLT_SOURCE_DIR}/tests/wine/lib.sh")

add_test(NAME wine.setup COMMAND "${BRISOLT_SOURCE_DIR}/tests/wine/setup.sh")
set_tests_properties(wine.setup PROPERTIES
  FIXTURES_SETUP wine ENVIRONMENT "${wine_env}" TIMEOUT 600 LABELS wine)
add_test(NAME wine.cleanup COMMAND "${BRISOLT_SOURCE_DIR}/tests/wine/cleanup.sh")
set_tests_properties(wine.cleanup PROPERTIES
  FIXTURES_CLEANUP wine ENVIRONMENT "${wine_env}" TIMEOUT 120 LABELS wine)

# brisolt_wine_test(<name> <kind> [SHARED] -- <command...>) - runs <command>
# in a private copy of the <kind> template prefix, or with SHARED in the
# template itself (for tests that only read Windows state).
function(brisolt_wine_test name kind)
  cmake_parse_arguments(arg "SHARED" "" "" ${ARGN})
  set(mode)
  if(arg_SHARED)
    set(mode --shared)
  endif()
  add_test(NAME ${name} COMMAND "${BRISOLT_WITH_PREFIX}" ${mode} ${kind} ${arg_UNPARSED_ARGUMENTS})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED wine
    ENVIRONMENT "${wine_env};BRISOLT_PREFIX_KIND=${kind};BRISOLT_TEST_NAME=${name}"
    TIMEOUT ${BRISOLT_WINE_TIMEOUT}
    SKIP_RETURN_CODE 77
    LABELS wine)
endfunction()

# Windows-side GoogleTest executables, once per prefix kind.
foreach(suite IN LISTS BRISOLT_WIN_TEST_SUITES)
  string(REPLACE "=" ";" parts "${suite}")
  list(GET parts 0 name)
  list(GET parts 1 folder)
  brisolt_glob(found "${folder}/*_test.cpp")
  if(found)
    foreach(kind IN LISTS BRISOLT_WINE_KINDS)
      brisolt_wine_test(${name}.${kind} ${kind} -- wine "${BRISOLT_BIN_DIR}/win/${name}.exe")
    endforeach()
  endif()
endforeach()

# End-to-end scripts, once per prefix kind. A script limits its kinds with a
# line "# prefixes: win64" (space separated), and a script that changes
# nothing in Windows may run in the shared template with "# prefix-mode: shared".
brisolt_glob(e2e_scripts "tests/e2e/*.sh")
foreach(script IN LISTS e2e_scripts)
  get_filename_component(name "${script}" NAME_WE)
  file(STRINGS "${script}" kinds_line LIMIT_COUNT 1 REGEX "^# prefixes:")
  set(kinds ${BRISOLT_WINE_KINDS})
  if(kinds_line)
    string(REGEX REPLACE "^# prefixes:[ \t]*" "" kinds_text "${kinds_line}")
    separate_arguments(kinds UNIX_COMMAND "${kinds_text}")
  endif()
  file(STRINGS "${script}" shared_line LIMIT_COUNT 1 REGEX "^# prefix-mode:[ \t]*shared")
  set(mode)
  if(shared_line)
    set(mode SHARED)
  endif()
  foreach(kind IN LISTS kinds)
    brisolt_wine_test(e2e.${name}.${kind} ${kind} ${mode} -- bash "${script}")
    set_property(TEST e2e.${name}.${kind} APPEND PROPERTY LABELS e2e)
  endforeach()
endforeach()
