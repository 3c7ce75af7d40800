# Windows builder flavour (cross build with cmake/mingw-x86_64.cmake): the
# builder brisolt-build.exe for publishers who build on Windows, from the same
# sources as the Linux builder. It is a 64-bit console program, linked
# statically so it needs no DLL beyond those of Windows.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  message(FATAL_ERROR "BRISOLT_TARGET=winbuilder needs -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake")
endif()

# The builder is portable code: it is built as the Linux builder is, with the
# portable stand-in of the code page (Latin-1), so both builders write the
# same bytes; clock, zone and threads come from Windows (core/win/LocalTime.cpp,
# core/win/Threads.cpp). A new platform file of core/ that the builder needs
# is added to this list.
# mingw-w64 declares localtime_r and gmtime_r under this switch.
target_compile_definitions(brisolt_options INTERFACE BRISOLT_NATIVE=1 _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
target_compile_options(brisolt_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-O2>)
target_link_options(brisolt_options INTERFACE -static -static-libgcc -static-libstdc++ -s)

# toml++ is header-only. Its Debian headers live in /usr/include, which the
# cross compiler must not search as a whole (glibc's headers are there too),
# so only the toml++ folder is made visible.
set(toml_stage "${CMAKE_BINARY_DIR}/toml-include")
file(MAKE_DIRECTORY "${toml_stage}")
if(NOT EXISTS "${toml_stage}/toml++")
  file(CREATE_LINK /usr/include/toml++ "${toml_stage}/toml++" SYMBOLIC)
endif()
add_library(brisolt_toml INTERFACE)
target_include_directories(brisolt_toml SYSTEM INTERFACE "${toml_stage}")
target_compile_definitions(brisolt_toml INTERFACE TOML_HEADER_ONLY=1)

brisolt_glob(core_srcs "core/*.cpp" "core/posix/AnsiCodePage.cpp" "core/win/LocalTime.cpp" "core/win/Threads.cpp")
brisolt_library(lk_core SOURCES ${core_srcs})
brisolt_glob(compress_srcs "core/compress/*.cpp")
brisolt_library(lk_compress SOURCES ${compress_srcs} LINK lk_core)
brisolt_glob(sea_srcs "installer/*.cpp" "net/*.cpp")
brisolt_library(sea_portable SOURCES ${sea_srcs} LINK lk_core)

brisolt_glob(builder_srcs "builder/*.cpp")
list(FILTER builder_srcs EXCLUDE REGEX "/builder/main\\.cpp$")
brisolt_library(brisolt_builder SOURCES ${builder_srcs}
  LINK sea_portable lk_compress lk_core brisolt_toml)
add_executable(brisolt-build "${BRISOLT_SOURCE_DIR}/builder/main.cpp")
target_link_libraries(brisolt-build PRIVATE brisolt_builder)
set_target_properties(brisolt-build PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${BRISOLT_BIN_DIR}")
