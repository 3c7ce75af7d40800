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
# The few loops that touch every payload byte (block decoding, checksums) are
# optimised for speed: at -Os the decoder runs at a third of its speed, and it
# decides how long an installation takes. They are a few KB of code.
# They keep jump tables, the inlining of small functions and the compiler's
# default stack boundary, which the rest of the engine goes without (below),
# so their code is what it was; the checksum instruction's loop stays at -Os.
set_source_files_properties("${BRISOLT_SOURCE_DIR}/core/Checksum.cpp"
  PROPERTIES COMPILE_OPTIONS "-O2;-fjump-tables;-finline-small-functions;-mpreferred-stack-boundary=4")
set_source_files_properties("${BRISOLT_SOURCE_DIR}/core/Crc32c.cpp"
  PROPERTIES COMPILE_OPTIONS "-Os;-fjump-tables;-finline-small-functions;-mpreferred-stack-boundary=4")
# -O3 lifts the decoder from 486 to 667 MB/s under Wine for 10 KB of code.
set_source_files_properties("${BRISOLT_SOURCE_DIR}/core/BlockCodec.cpp"
  PROPERTIES COMPILE_OPTIONS "-O3;-fjump-tables;-finline-small-functions;-mpreferred-stack-boundary=4")
# The range-coded kind: 94 MB/s at -O2 against 96 MB/s at -O3 under Wine
# (i686), but 7.7 KB of code against 13 KB: -O2 (at -Os it is far slower).
set_source_files_properties("${BRISOLT_SOURCE_DIR}/core/LzrBlock.cpp"
  PROPERTIES COMPILE_OPTIONS "-O2;-fjump-tables;-finline-small-functions;-mpreferred-stack-boundary=4")
brisolt_library(lk_core SOURCES ${core_srcs} LINK brisolt_win_system)

brisolt_glob(sea_srcs "installer/*.cpp" "net/*.cpp")
brisolt_library(sea_portable SOURCES ${sea_srcs} LINK lk_core)

# installer/win without the entry point, so the Windows tests can link it.
brisolt_glob(sea_win_srcs "installer/win/*.cpp" "installer/win/*/*.cpp" "net/win/*.cpp")
list(FILTER sea_win_srcs EXCLUDE REGEX "/installer/win/runtime/")
list(FILTER sea_win_srcs EXCLUDE REGEX "/installer/win/Main\\.cpp$")
brisolt_library(sea_win SOURCES ${sea_win_srcs} LINK sea_portable lk_core brisolt_win_system)

# --- the engine ---------------------------------------------------------------
# The engine is built from its own copies of the libraries, compiled for
# size: no exceptions, no RTTI, no unwind tables, link-time optimisation.
# The Windows-side tests link the libraries above, built with exceptions and
# RTTI (GoogleTest needs them), so both see the same sources. The engine's
# size budget and what each of these choices saves: docs/engine-size.md.
option(BRISOLT_ENGINE_LTO "Link-time optimisation of brisolt-engine.exe" ON)
add_library(brisolt_engine_options INTERFACE)
# -Oz: denser than -Os (push/pop for constants, fewer alignment and copy
# choices); the few speed-critical files keep their own levels, set above.
# -mpreferred-stack-boundary=2: Windows hands a 32-bit program's threads,
# window procedures and callbacks a stack aligned to 4 bytes only, and no
# engine code needs more (no SSE data; an over-aligned local makes the
# compiler align that one frame itself), so functions no longer pad their
# frames to 16 bytes. -fno-jump-tables: a switch becomes compare-and-branch
# code instead of a table of absolute addresses, each of which also needs a
# base relocation. -fno-inline-small-functions: small functions not declared
# inline are called, not copied into each caller.
target_compile_options(brisolt_engine_options INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-fno-exceptions -fno-asynchronous-unwind-tables>
  $<$<COMPILE_LANGUAGE:C,CXX>:-Oz -mpreferred-stack-boundary=2 -fno-jump-tables
    -fno-inline-small-functions>
  $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>)

function(brisolt_engine_library name)
  brisolt_library(${name} ${ARGN})
  get_target_property(type ${name} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} PRIVATE brisolt_engine_options)
    set_target_properties(${name} PROPERTIES INTERPROCEDURAL_OPTIMIZATION ${BRISOLT_ENGINE_LTO})
  endif()
endfunction()

if(EXISTS "${BRISOLT_SOURCE_DIR}/installer/win/Main.cpp")
  brisolt_engine_library(lk_core_engine SOURCES ${core_srcs} LINK brisolt_win_system)
  brisolt_engine_library(sea_portable_engine SOURCES ${sea_srcs} LINK lk_core_engine)
  brisolt_engine_library(sea_win_engine SOURCES ${sea_win_srcs}
    LINK sea_portable_engine lk_core_engine brisolt_win_system)

  # oleaut32 serves only the type-library registrations and the strings of
  # the firewall interfaces, so the engine imports it by delay: a run that
  # uses neither never maps it (under Wine about 350 KB of resident memory).
  # The delay-import library comes before the system's import library on the
  # link line, so it takes the functions it lists.
  set(oleaut32_delay_def "${BRISOLT_SOURCE_DIR}/cmake/oleaut32-delay.def")
  set(oleaut32_delay_lib "${CMAKE_CURRENT_BINARY_DIR}/liboleaut32-delay.a")
  add_custom_command(OUTPUT "${oleaut32_delay_lib}"
    COMMAND "${CMAKE_DLLTOOL}" -d "${oleaut32_delay_def}" -D oleaut32.dll -k -y "${oleaut32_delay_lib}"
    DEPENDS "${oleaut32_delay_def}" VERBATIM)
  add_custom_target(oleaut32_delay DEPENDS "${oleaut32_delay_lib}")

  brisolt_glob(engine_rc "installer/win/*.rc")
  # The engine's own versions of the runtime's throwing entry points
  # (allocation, container faults, static guards, terminate): linked into
  # executables only, never into a library (the core tests keep the
  # runtime's exceptions).
  brisolt_glob(engine_runtime_srcs "installer/win/runtime/*.cpp")
  # Resources stay in the executable itself: from a static library the linker
  # would drop them, since no symbol refers to them.
  add_executable(brisolt-engine WIN32 "${BRISOLT_SOURCE_DIR}/installer/win/Main.cpp"
    ${engine_runtime_srcs} ${engine_rc})
  target_link_libraries(brisolt-engine PRIVATE
    sea_win_engine sea_portable_engine lk_core_engine "${oleaut32_delay_lib}" brisolt_win_system
    brisolt_engine_options)
  add_dependencies(brisolt-engine oleaut32_delay)
  # Stripped; no time stamp in the PE header, so the same sources give the
  # same bytes; ASLR and DEP on. The map file shows what every object adds.
  # One LTO partition: with several, the cross compiler (gcc 12) can stop
  # with an internal error in code it splits across partitions.
  # cmake/engine-sections.ld drops the runtime's unused unwind tables.
  set(engine_sections_ld "${BRISOLT_SOURCE_DIR}/cmake/engine-sections.ld")
  target_link_options(brisolt-engine PRIVATE -s
    $<$<BOOL:${BRISOLT_ENGINE_LTO}>:-flto-partition=one>
    -Wl,--no-insert-timestamp -Wl,--dynamicbase -Wl,--nxcompat
    "-Wl,-T,${engine_sections_ld}"
    "-Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/brisolt-engine.map")
  set_target_properties(brisolt-engine PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${BRISOLT_BIN_DIR}"
    INTERPROCEDURAL_OPTIMIZATION ${BRISOLT_ENGINE_LTO}
    LINK_DEPENDS "${engine_sections_ld};${oleaut32_delay_lib}")
  set_source_files_properties(${engine_rc} PROPERTIES
    INCLUDE_DIRECTORIES "${BRISOLT_SOURCE_DIR};${BRISOLT_SOURCE_DIR}/installer/win")
endif()

# --- the engine probe -----------------------------------------------------------
# A test build of the engine (tests/probe/) that crashes on request, for the
# crash reporter's end-to-end test, and that records the progress of an
# installation, for the sequence test. It links the engine's libraries and
# resources, so what it shows is the engine's own; the shipped engine has
# neither mode. Stripped like the engine: the builder takes no image with
# data (a symbol table) behind its sections.
brisolt_glob(engine_probe_srcs "tests/probe/*.cpp")
if(engine_probe_srcs AND TARGET brisolt-engine)
  add_executable(engine-probe WIN32 ${engine_probe_srcs} ${engine_runtime_srcs} ${engine_rc})
  target_link_libraries(engine-probe PRIVATE
    sea_win_engine sea_portable_engine lk_core_engine "${oleaut32_delay_lib}" brisolt_win_system
    brisolt_engine_options)
  add_dependencies(engine-probe oleaut32_delay)
  # The engine's libraries are LTO objects: one partition, as for the engine
  # (GCC 12 stops with an internal error in code split across partitions).
  target_link_options(engine-probe PRIVATE -s $<$<BOOL:${BRISOLT_ENGINE_LTO}>:-flto-partition=one>
    "-Wl,-T,${engine_sections_ld}")
  set_target_properties(engine-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${BRISOLT_BIN_DIR}/win"
    LINK_DEPENDS "${engine_sections_ld}")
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
  # The engine's runtime entry points replace the runtime's in the suite of
  # the engine's own code too: their tests run there, and the whole suite
  # runs on them. The core suite keeps the runtime's (it tests the throwing
  # allocation path of the library).
  brisolt_glob(engine_runtime_srcs "installer/win/runtime/*.cpp")
  if(TARGET installer_win_tests AND engine_runtime_srcs)
    target_sources(installer_win_tests PRIVATE ${engine_runtime_srcs})
  endif()
  # Every wizard page variant as the resource compiler writes it, for the
  # test of the variants the engine builds at run time.
  set(wizard_variants_rc "${BRISOLT_SOURCE_DIR}/tests/installer/win/wizard_variants.rc")
  if(TARGET installer_win_tests AND EXISTS "${wizard_variants_rc}")
    target_sources(installer_win_tests PRIVATE "${wizard_variants_rc}")
  endif()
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

# --- test fixture DLLs: one DLL per file ----------------------------------------
# Stand-ins for publishers' components (COM servers, applets, DLLs that
# crash), built with the tests so that nothing binary lives in the
# repository. Unoptimised, so that the faults they contain stay as written.
brisolt_glob(fixture_dll_srcs "tests/fixtures/win/*.c")
foreach(src IN LISTS fixture_dll_srcs)
  get_filename_component(name "${src}" NAME_WE)
  add_library(fixture_${name} SHARED "${src}")
  target_compile_options(fixture_${name} PRIVATE -Wall -Wextra -O0)
  target_link_libraries(fixture_${name} PRIVATE advapi32 ole32 oleaut32 uuid user32 kernel32)
  # Undecorated export names (DllRegisterServer, not DllRegisterServer@0).
  target_link_options(fixture_${name} PRIVATE -static-libgcc -Wl,--kill-at -s)
  set_target_properties(fixture_${name} PROPERTIES PREFIX "" OUTPUT_NAME "${name}"
    RUNTIME_OUTPUT_DIRECTORY "${BRISOLT_BIN_DIR}/win/fixtures")
endforeach()
