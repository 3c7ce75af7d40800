#!/usr/bin/env bash
# The main job: set-up, a build of what it needs (the release builder, the
# engine and two Windows tools), then the example product (examples/hello)
# built into an installer, installed silently ("setup.exe /a") in a Wine
# prefix (win64, Xvfb display), and shown: the installer, the installed
# files with their sizes, attributes and time stamps, Install.LOG, and a
# screenshot of the log opened in Notepad. The prefix stays, with the
# product installed, for a look around. Build and set-up output goes to
# logs whose paths are printed.
#   BRISOLT_BUILD_DIR (default build/) holds main-job/ with the build, the
#   logs, the prefix and the screenshot.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BRISOLT_BUILD_DIR:-$root/build}
job=$build/main-job
exec </dev/null
mkdir -p "$job"

# step TEXT LOG COMMAND... - runs a step with its output in LOG; on failure
# shows the end of the log.
step() {
  local text=$1 log=$2
  shift 2
  printf '%s ... ' "$text"
  if "$@" >"$log" 2>&1; then
    echo "done"
  else
    echo "FAILED (log: $log)"
    tail -n 30 "$log"
    exit 1
  fi
}

step "installing the Debian packages" "$job/install-deps.log" bash "$root/scripts/install-deps.sh"
build_native() {
  local generator=()
  command -v ninja >/dev/null && ! [ -f "$job/native/CMakeCache.txt" ] && generator=(-G Ninja)
  cmake -S "$root" -B "$job/native" "${generator[@]}" -DBRISOLT_WINDOWS=OFF -DBRISOLT_FUZZ=OFF \
    -DBRISOLT_SANITIZE=OFF "-DBRISOLT_BIN_DIR=$job/bin" &&
    cmake --build "$job/native" --parallel "$(nproc)" --target brisolt-build
}
build_windows() {
  local generator=()
  command -v ninja >/dev/null && ! [ -f "$job/windows/CMakeCache.txt" ] && generator=(-G Ninja)
  cmake -S "$root" -B "$job/windows" "${generator[@]}" "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-i686.cmake" \
    -DBRISOLT_TARGET=windows -DCMAKE_BUILD_TYPE=MinSizeRel "-DBRISOLT_BIN_DIR=$job/bin" &&
    cmake --build "$job/windows" --parallel "$(nproc)" --target brisolt-engine filelist uidriver
}
step "building brisolt-build" "$job/build-native.log" build_native
step "building brisolt-engine.exe" "$job/build-windows.log" build_windows

export BRISOLT_WINE_DIR=$job/wine BRISOLT_BUILD_DIR=$job BRISOLT_BIN_DIR=$job/bin
export BRISOLT_TEST_NAME=main-job BRISOLT_LIB=$root/tests/wine/lib.sh
step "preparing Wine (Xvfb display, template prefixes)" "$job/wine-setup.log" "$root/tests/wine/setup.sh"
trap '"$root/tests/wine/cleanup.sh" >/dev/null 2>&1 || true' EXIT

setup=$job/hello-setup.exe
echo
echo "--- brisolt-build build examples/hello/brisolt.toml"
"$job/bin/brisolt-build" build "$root/examples/hello/brisolt.toml" --engine "$job/bin/brisolt-engine.exe" -o "$setup"

# The prefix of this run is kept: a copy of the win64 template.
. "$root/tests/wine/env.sh"
. "$session_file"
prefix=$job/prefix
rm -rf "$prefix"
cp -a "$templates_dir/win64" "$prefix"
export DISPLAY WINEPREFIX=$prefix WINEARCH=win64 BRISOLT_PREFIX_KIND=win64

MAIN_JOB_SETUP=$setup bash -c '
  . "$BRISOLT_LIB"
  set -e
  echo "--- wine hello-setup.exe /a"
  BRISOLT_ENGINE=$MAIN_JOB_SETUP start_engine /a
  wait_exit "$BG_PID" 120
  echo "exit code $EXIT_CODE (1 after every installation that reaches its end)"
  dir="C:\\Program Files (x86)\\Hello Brisolt"
  echo "--- installed in $dir (path, size, attributes, last write UTC):"
  filelist "$dir" | tr -d "\r"
  log="$dir\\Uninstall\\Install.LOG"
  echo "--- $log:"
  tr -d "\r" <"$(unix_path "$log")"
  # What a person would look at: the log in Notepad.
  start_wine notepad.exe "$log"
  notepad=$BG_PID
  if uidriver wait --class Notepad --timeout 30 >/dev/null 2>&1; then
    sleep 1
    screenshot install-log
    uidriver wait --class Notepad --timeout 10 --close --wait-gone >/dev/null 2>&1 || true
  else
    echo "screenshot: Notepad did not open" >&2
  fi
  wait "$notepad" 2>/dev/null || true
'
wineserver -w
echo
echo "The prefix with Hello Brisolt installed stays in $prefix"
echo "  (for example: WINEPREFIX=$prefix wine explorer 'C:\\Program Files (x86)\\Hello Brisolt')"
