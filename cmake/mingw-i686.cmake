# Toolchain for the 32-bit Windows build (PE32, i686) with Debian's mingw-w64.
#
# The posix thread model: GoogleTest 1.12 needs std::mutex and
# std::condition_variable, which the win32 model of GCC 12 lacks, and the
# Windows tests must be built by the same compiler as the engine they test.
# It costs the engine nothing: winpthreads came in only through the runtime's
# exception and static-guard code, which the engine replaces
# (installer/win/runtime/, docs/engine-size.md); both models give the same
# engine byte for byte.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(BRISOLT_MINGW_THREADS "posix" CACHE STRING "mingw-w64 thread model: posix or win32")
set(_prefix i686-w64-mingw32)

set(CMAKE_C_COMPILER   /usr/bin/${_prefix}-gcc-${BRISOLT_MINGW_THREADS})
set(CMAKE_CXX_COMPILER /usr/bin/${_prefix}-g++-${BRISOLT_MINGW_THREADS})
set(CMAKE_RC_COMPILER  /usr/bin/${_prefix}-windres)
set(CMAKE_AR           /usr/bin/${_prefix}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/${_prefix}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP        /usr/bin/${_prefix}-strip CACHE FILEPATH "")
set(CMAKE_DLLTOOL      /usr/bin/${_prefix}-dlltool CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine; CMake uses this to run try_run checks.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
