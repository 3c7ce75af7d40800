# Toolchain for the Windows build of the builder (brisolt-build.exe, PE32+,
# x86-64) with Debian's mingw-w64. The posix thread model: the builder
# compresses blocks on every core with std::thread, which the win32 model of
# GCC 12 lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   /usr/bin/${_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${_prefix}-g++-posix)
set(CMAKE_RC_COMPILER  /usr/bin/${_prefix}-windres)
set(CMAKE_AR           /usr/bin/${_prefix}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/${_prefix}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP        /usr/bin/${_prefix}-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
