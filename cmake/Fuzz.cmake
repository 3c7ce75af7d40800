# Fuzz flavour (clang): the portable libraries instrumented for coverage and
# sanitizers, and one libFuzzer executable per tests/fuzz/*_fuzz.cpp.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "BRISOLT_TARGET=fuzz needs clang++ (CMAKE_CXX_COMPILER)")
endif()

target_compile_definitions(brisolt_options INTERFACE BRISOLT_NATIVE=1 BRISOLT_FUZZING=1)
target_compile_options(brisolt_options INTERFACE
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer -g)
target_link_options(brisolt_options INTERFACE -fsanitize=address,undefined)

brisolt_glob(core_srcs "core/*.cpp" "core/posix/*.cpp")
brisolt_library(lk_core SOURCES ${core_srcs})
brisolt_glob(compress_srcs "core/compress/*.cpp")
brisolt_library(lk_compress SOURCES ${compress_srcs} LINK lk_core)
brisolt_glob(sea_srcs "installer/*.cpp" "net/*.cpp")
brisolt_library(sea_portable SOURCES ${sea_srcs} LINK lk_core)

brisolt_glob(fuzz_srcs "tests/fuzz/*_fuzz.cpp")
foreach(src IN LISTS fuzz_srcs)
  get_filename_component(name "${src}" NAME_WE)
  add_executable(${name} "${src}")
  target_link_libraries(${name} PRIVATE sea_portable lk_compress lk_core)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${BRISOLT_BIN_DIR}/fuzz")
endforeach()
