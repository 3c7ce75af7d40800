#!/usr/bin/env bash
# The main job: set-up, a build of what it needs (the release builder, the
# engine and two Windows tools), then the example product Wine Desk
# (examples/wine-desk: Wine's own Notepad and Minesweeper, staged from the
# Wine packages) built into an installer, installed silently ("setup.exe
# /a") in a Wine prefix (win64, Xvfb display), and shown: the installer, the
# installed files with their sizes, attributes and time stamps, the
# shortcuts, the file type, Install.LOG, and a screenshot of a .wdnote file
# opened the way a double-click opens it (in the product's Notepad). The
# prefix stays, with the product installed, for a look around. Build and
# set-up output goes to logs whose paths are printed.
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

stage=$job/wine-desk
setup=$stage/wine-desk-setup.exe
rm -rf "$stage"
echo
echo "--- examples/wine-desk/stage.sh (Wine's notepad.exe and winemine.exe), brisolt-build build"
bash "$root/examples/wine-desk/stage.sh" "$stage" "$job/bin/brisolt-build" "$job/bin/brisolt-engine.exe"

# The prefix of this run is kept: a copy of the win64 template.
. "$root/tests/wine/env.sh"
. "$session_file"
prefix=$job/prefix
rm -rf "$prefix"
cp -a "$templates_dir/win64" "$prefix"
# The user's Desktop of the template is the Unix home folder; this prefix
# gets one of its own, so the product's desktop shortcut stays inside it.
for profile in "$prefix"/drive_c/users/*/; do
  if [ -L "$profile/Desktop" ]; then rm -f "$profile/Desktop"; mkdir -p "$profile/Desktop"; fi
done
export DISPLAY WINEPREFIX=$prefix WINEARCH=win64 BRISOLT_PREFIX_KIND=win64

MAIN_JOB_SETUP=$setup bash -c '
  . "$BRISOLT_LIB"
  set -e
  echo "--- wine wine-desk-setup.exe /a"
  BRISOLT_ENGINE=$MAIN_JOB_SETUP start_engine /a
  wait_exit "$BG_PID" 120
  echo "exit code $EXIT_CODE (1 after every installation that reaches its end)"
  dir="C:\\Program Files (x86)\\Wine Desk"
  echo "--- installed in $dir (path, size, attributes, last write UTC):"
  filelist "$dir" | tr -d "\r"
  programs="$(unix_path "$(wine cmd /c echo %APPDATA% | tr -d "\r")")/Microsoft/Windows/Start Menu/Programs"
  desktop=$(unix_path "$(wine cmd /c echo %USERPROFILE% | tr -d "\r")")/Desktop
  echo "--- shortcuts: Start menu \"Wine Desk\" and the desktop:"
  (cd "$programs" && find "Wine Desk" -type f | sort)
  (cd "$desktop" && ls)
  echo "--- the file type of .wdnote:"
  wine reg query "HKCR\\.wdnote" /ve | tr -d "\r" | grep REG_
  wine reg query "HKCR\\WineDesk.Note\\shell\\open\\command" /ve | tr -d "\r" | grep REG_
  log="$dir\\Uninstall\\Install.LOG"
  echo "--- $log:"
  tr -d "\r" <"$(unix_path "$log")"
  # What a person would do: double-click the sample note (wine start
  # looks up its file type, as the shell does), which opens it in the
  # Notepad of the product.
  note="$dir\\samples\\welcome.wdnote"
  echo "--- wine start \"$note\""
  wine start "$note" </dev/null >/dev/null 2>&1 &
  if caption=$(uidriver wait --class Notepad --timeout 60 --caption-text 2>/dev/null); then
    echo "Notepad opened: $(tr -d "\r" <<<"$caption")"
    sleep 1
    screenshot wdnote-opened
    uidriver wait --class Notepad --timeout 10 --close --wait-gone >/dev/null 2>&1 || true
  else
    echo "screenshot: Notepad did not open" >&2
  fi
  wait 2>/dev/null || true
'
wineserver -w
echo
echo "The prefix with Wine Desk installed stays in $prefix"
echo "  (for example: WINEPREFIX=$prefix wine explorer 'C:\\Program Files (x86)\\Wine Desk')"
