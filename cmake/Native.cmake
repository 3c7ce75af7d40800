# Native (Linux) flavour: portable libraries, unit tests, the builder, and the
# superbuild of the Windows and fuzz flavours.
include(ExternalProject)

option(BRISOLT_WINDOWS "Cross-build the Windows engine, Windows tests and tools" ON)
option(BRISOLT_FUZZ "Build the libFuzzer targets with clang" OFF)
option(BRISOLT_SANITIZE "Build native code with AddressSanitizer and UBSan" OFF)
set(BRISOLT_MINGW_THREADS "posix" CACHE STRING "mingw-w64 thread model of the Windows build")

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

target_compile_definitions(brisolt_options INTERFACE BRISOLT_NATIVE=1)
if(BRISOLT_SANITIZE)
  target_compile_options(brisolt_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(brisolt_options INTERFACE -fsanitize=address,undefined)
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${BRISOLT_BIN_DIR}")

# --- libraries ---------------------------------------------------------------
brisolt_glob(core_srcs "core/*.cpp" "core/posix/*.cpp")
brisolt_library(lk_core SOURCES ${core_srcs})

brisolt_glob(compress_srcs "core/compress/*.cpp")
brisolt_library(lk_compress SOURCES ${compress_srcs} LINK lk_core)

brisolt_glob(sea_srcs "installer/*.cpp" "net/*.cpp")
brisolt_library(sea_portable SOURCES ${sea_srcs} LINK lk_core)

# --- builder -----------------------------------------------------------------
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(TOMLPP QUIET IMPORTED_TARGET tomlplusplus)
endif()
add_library(brisolt_toml INTERFACE)
if(TOMLPP_FOUND)
  target_link_libraries(brisolt_toml INTERFACE PkgConfig::TOMLPP)
else()
  # Header-only use of toml++ when no pkg-config file is installed.
  target_compile_definitions(brisolt_toml INTERFACE TOML_HEADER_ONLY=1)
endif()

brisolt_glob(builder_srcs "builder/*.cpp")
list(FILTER builder_srcs EXCLUDE REGEX "/builder/main\\.cpp$")
brisolt_library(brisolt_builder SOURCES ${builder_srcs}
  LINK sea_portable lk_compress lk_core brisolt_toml)
find_package(Threads REQUIRED)
if(EXISTS "${BRISOLT_SOURCE_DIR}/builder/main.cpp" AND BRISOLT_SANITIZE)
  # The libraries above carry the tests' sanitizers; the builder that users
  # run is compiled once more from the same sources without them (a
  # sanitizer build is several times slower and larger).
  add_library(brisolt_release_options INTERFACE)
  target_include_directories(brisolt_release_options INTERFACE "${BRISOLT_SOURCE_DIR}")
  target_compile_options(brisolt_release_options INTERFACE -Wall -Wextra)
  target_compile_definitions(brisolt_release_options INTERFACE BRISOLT_NATIVE=1)
  add_executable(brisolt-build "${BRISOLT_SOURCE_DIR}/builder/main.cpp" ${builder_srcs} ${sea_srcs}
    ${compress_srcs} ${core_srcs})
  target_link_libraries(brisolt-build PRIVATE brisolt_release_options brisolt_toml Threads::Threads)
  target_compile_options(brisolt-build PRIVATE -O2 -g0)
  target_link_options(brisolt-build PRIVATE -s)
elseif(EXISTS "${BRISOLT_SOURCE_DIR}/builder/main.cpp")
  add_executable(brisolt-build "${BRISOLT_SOURCE_DIR}/builder/main.cpp")
  target_link_libraries(brisolt-build PRIVATE brisolt_builder)
endif()

# --- native unit tests -------------------------------------------------------
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

set(brisolt_test_env
  "BRISOLT_SOURCE_DIR=${BRISOLT_SOURCE_DIR}"
  "BRISOLT_BUILD_DIR=${CMAKE_BINARY_DIR}"
  "BRISOLT_BIN_DIR=${BRISOLT_BIN_DIR}")

foreach(suite IN ITEMS
    "core_tests=tests/core=lk_compress;lk_core"
    "installer_tests=tests/installer=sea_portable;lk_compress;lk_core"
    "builder_tests=tests/builder=brisolt_builder;sea_portable;lk_compress;lk_core"
    "net_tests=tests/net=sea_portable;lk_core")
  string(REPLACE "=" ";" parts "${suite}")
  list(POP_FRONT parts name folder)
  brisolt_test_executable(${name} ${folder} LINK ${parts} GTest::gtest_main OUT made)
  if(made)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${BRISOLT_BIN_DIR}/test")
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES NO_PRETTY_TYPES
      WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
      PROPERTIES ENVIRONMENT "${brisolt_test_env}" LABELS native TIMEOUT 300)
  endif()
endforeach()

# --- Windows flavour (superbuild) ---------------------------------------------
if(BRISOLT_WINDOWS)
  ExternalProject_Add(brisolt_windows
    SOURCE_DIR "${BRISOLT_SOURCE_DIR}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/windows"
    CMAKE_ARGS
      "-DCMAKE_TOOLCHAIN_FILE=${BRISOLT_SOURCE_DIR}/cmake/mingw-i686.cmake"
      -DBRISOLT_TARGET=windows
      "-DBRISOLT_MINGW_THREADS=${BRISOLT_MINGW_THREADS}"
      "-DBRISOLT_BIN_DIR=${BRISOLT_BIN_DIR}"
      -DCMAKE_BUILD_TYPE=MinSizeRel
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)
  include(cmake/WineTests.cmake)
endif()

# --- Windows builder flavour (superbuild) ---------------------------------------
option(BRISOLT_WINDOWS_BUILDER "Cross-build brisolt-build.exe, the builder for Windows" ON)
if(BRISOLT_WINDOWS_BUILDER)
  ExternalProject_Add(brisolt_winbuilder
    SOURCE_DIR "${BRISOLT_SOURCE_DIR}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/winbuilder"
    CMAKE_ARGS
      "-DCMAKE_TOOLCHAIN_FILE=${BRISOLT_SOURCE_DIR}/cmake/mingw-x86_64.cmake"
      -DBRISOLT_TARGET=winbuilder
      "-DBRISOLT_BIN_DIR=${BRISOLT_BIN_DIR}"
      -DCMAKE_BUILD_TYPE=Release
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)
endif()

# --- installation layout and packages (cmake --install, cpack) ----------------
include(cmake/Packaging.cmake)

# --- fuzz flavour (superbuild) ------------------------------------------------
if(BRISOLT_FUZZ)
  find_program(BRISOLT_CLANGXX NAMES clang++ clang++-14 REQUIRED)
  find_program(BRISOLT_CLANG NAMES clang clang-14 REQUIRED)
  ExternalProject_Add(brisolt_fuzz
    SOURCE_DIR "${BRISOLT_SOURCE_DIR}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/fuzz"
    CMAKE_ARGS
      "-DCMAKE_CXX_COMPILER=${BRISOLT_CLANGXX}"
      "-DCMAKE_C_COMPILER=${BRISOLT_CLANG}"
      -DBRISOLT_TARGET=fuzz
      "-DBRISOLT_BIN_DIR=${BRISOLT_BIN_DIR}"
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)

  # Each fuzzer runs a fixed number of inputs (plus its seed corpus, if any).
  brisolt_glob(fuzz_srcs "tests/fuzz/*_fuzz.cpp")
  foreach(src IN LISTS fuzz_srcs)
    get_filename_component(name "${src}" NAME_WE)
    add_test(NAME fuzz.${name}
      COMMAND "${BRISOLT_SOURCE_DIR}/cmake/run-fuzzer.sh"
              "${BRISOLT_BIN_DIR}/fuzz/${name}"
              "${BRISOLT_SOURCE_DIR}/tests/fuzz/corpus/${name}"
              "${CMAKE_BINARY_DIR}/fuzz-work/${name}")
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  endforeach()
endif()

# --- benchmarks: each benchmarks/<topic>/*.cpp is its own executable -----------
# Built with the same flags as the rest; for real numbers build without
# sanitizers (BRISOLT_SANITIZE=0 scripts/build.sh). They are not ctest tests.
brisolt_glob(bench_srcs "benchmarks/*/*.cpp")
foreach(src IN LISTS bench_srcs)
  get_filename_component(name "${src}" NAME_WE)
  add_executable(${name} "${src}")
  target_link_libraries(${name} PRIVATE sea_portable lk_compress lk_core Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${BRISOLT_BIN_DIR}/bench")
endforeach()

# --- native test tools: each tests/native-tools/*.cpp is its own executable ---
# in bin/test, used by the end-to-end scripts (for example to derive damaged
# installers from good ones).
brisolt_glob(native_tool_srcs "tests/native-tools/*.cpp")
foreach(src IN LISTS native_tool_srcs)
  get_filename_component(name "${src}" NAME_WE)
  add_executable(${name} "${src}")
  target_link_libraries(${name} PRIVATE sea_portable lk_compress lk_core Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${BRISOLT_BIN_DIR}/test")
endforeach()
