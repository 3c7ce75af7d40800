#!/usr/bin/env bash
# Builds everything into build/ (or $BRISOLT_BUILD_DIR): the native libraries,
# unit tests and builder, the Windows engine, Windows tests and test tools
# (mingw-w64 cross build), and the fuzzers (clang).
#   scripts/build.sh [extra cmake -D options...]
# BRISOLT_FUZZ=0 skips the fuzzers, BRISOLT_SANITIZE=0 the sanitizers of the
# native unit tests. build/bin/brisolt-build, the builder users run, is a
# release build either way.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BRISOLT_BUILD_DIR:-$root/build}

generator=()
if ! [ -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi

fuzz=ON sanitize=ON
[ "${BRISOLT_FUZZ:-1}" = 0 ] && fuzz=OFF
[ "${BRISOLT_SANITIZE:-1}" = 0 ] && sanitize=OFF

cmake -S "$root" -B "$build" "${generator[@]}" \
  -DBRISOLT_FUZZ=$fuzz -DBRISOLT_SANITIZE=$sanitize "$@"
cmake --build "$build" --parallel "${BRISOLT_JOBS:-$(nproc)}"

if [ -f "$build/bin/brisolt-engine.exe" ]; then
  echo "build: brisolt-engine.exe is $(stat -c %s "$build/bin/brisolt-engine.exe") bytes"
fi
