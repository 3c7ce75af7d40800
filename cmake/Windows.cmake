# Windows flavour (cross build with cmake/mingw-i686.cmake): the engine
# brisolt-engine.exe, the Windows-side unit tests and the test tools.
enable_language(RC)

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  message(FATAL_ERROR "BRISOLT_TARGET=windows needs -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake")
endif()

# Small code: optimise for size and let the linker drop every unused function
# and data item. The runtime is linked statically so the engine needs no DLL
# beyond those of Windows itself.
target_compile_definitions(brisolt_options INTERFACE BRISOLT_WINDOWS=1)
target_compile_options(brisolt_options INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-Os -ffunction-sections -fdata-sections>)
target_link_options(brisolt_options INTERFACE
  -static -static-libgcc -static-libstdc++ -Wl,--gc-sections)

# System libraries of the engine and the Windows tests. Import libraries only
# add the imports that are used, so a generous list costs nothing.
add_library(brisolt_win_system INTERFACE)
target_link_libraries(brisolt_win_system INTERFACE
  comctl32 msimg32 shlwapi version shell32 ole32 oleaut32 uuid
  advapi32 gdi32 user32 kernel32 ws2_32 wininet)

# --- libraries ---------------------------------------------------------------
brisolt_glob(core_srcs "core/*.cpp" "core/win/*.cpp")
brisolt_library(lk_core SOURCES ${core_srcs} LINK brisolt_win_system)

brisolt_glob(sea_srcs "installer/*.cpp")
brisolt_library(sea_portable SOURCES ${sea_srcs} LINK lk_core)

# installer/win without the entry point, so the Windows tests can link it.
brisolt_glob(sea_win_srcs "installer/win/*.cpp")
list(FILTER sea_win_srcs EXCLUDE REGEX "/installer/win/Main\\.cpp$")
brisolt_library(sea_win SOURCES ${sea_win_srcs} LINK sea_portable lk_core brisolt_win_system)

# --- the engine ---------------------------------------------------------------
if(EXISTS "${BRISOLT_SOURCE_DIR}/installer/win/Main.cpp")
  brisolt_glob(engine_rc "installer/win/*.rc")
  # Resources stay in the executable itself: from a static library the linker
  # would drop them, since no symbol refers to them.
  add_executable(brisolt-engine WIN32 "${BRISOLT_SOURCE_DIR}/installer/win/Main.cpp" ${engine_rc})
  target_link_libraries(brisolt-engine PRIVATE sea_win sea_portable lk_core brisolt_win_system)
  target_link_options(brisolt-engine PRIVATE -s)
  set_target_properties(brisolt-engine PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${BRISOLT_BIN_DIR}")
  set_source_files_properties(${engine_rc} PROPERTIES
    INCLUDE_DIRECTORIES "${BRISOLT_SOURCE_DIR};${BRISOLT_SOURCE_DIR}/installer/win")
endif()

# --- Windows-side unit tests --------------------------------------------------
set(have_win_tests FALSE)
foreach(suite IN LISTS BRISOLT_WIN_TEST_SUITES)
  string(REPLACE "=" ";" parts "${suite}")
  list(GET parts 1 folder)
  brisolt_glob(found "${folder}/*_test.cpp")
  if(found)
    set(have_win_tests TRUE)
  endif()
endforeach()

if(have_win_tests)
  # GoogleTest from Debian's source package, compiled with this toolchain.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  foreach(suite IN LISTS BRISOLT_WIN_TEST_SUITES)
    string(REPLACE "=" ";" parts "${suite}")
    list(GET parts 0 name)
    list(GET parts 1 folder)
    brisolt_test_executable(${name} ${folder}
      LINK sea_win sea_portable lk_core brisolt_win_system gtest_main OUT made)
    if(made)
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${BRISOLT_BIN_DIR}/win")
    endif()
  endforeach()
endif()

# --- test tools: one console program per file ----------------------------------
# They use only the Windows API, never Brisolt's own code, so a fault in the
# code under test cannot hide itself by breaking the tools that inspect it.
brisolt_glob(tool_srcs "tests/tools/*.cpp")
foreach(src IN LISTS tool_srcs)
  get_filename_component(name "${src}" NAME_WE)
  add_executable(${name} "${src}")
  target_include_directories(${name} PRIVATE "${BRISOLT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE -Wall -Wextra -Os)
  target_link_libraries(${name} PRIVATE brisolt_win_system)
  target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -municode -s)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${BRISOLT_BIN_DIR}/win")
endforeach()
