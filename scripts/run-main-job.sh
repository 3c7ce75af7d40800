#!/usr/bin/env bash
# The main job: set-up, build, then build the example product (examples/hello)
# into an installer with brisolt-build, install it silently ("setup.exe /a")
# in a fresh Wine prefix (win64, Xvfb display), and show what it installed:
# the files with their sizes, attributes and time stamps, and Install.LOG.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BRISOLT_BUILD_DIR:-$root/build}
exec </dev/null

bash "$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

export BRISOLT_WINE_DIR=$build/wine BRISOLT_BUILD_DIR=$build BRISOLT_BIN_DIR=$build/bin
export BRISOLT_TEST_NAME=main-job
export BRISOLT_LIB=$root/tests/wine/lib.sh
"$root/tests/wine/setup.sh"
trap '"$root/tests/wine/cleanup.sh" >/dev/null' EXIT

setup=$build/examples/hello-setup.exe
mkdir -p "$build/examples"
"$build/bin/brisolt-build" build "$root/examples/hello/brisolt.toml" --engine "$build/bin/brisolt-engine.exe" -o "$setup"
"$build/bin/brisolt-build" inspect "$setup"

MAIN_JOB_SETUP=$setup "$root/tests/wine/with-prefix.sh" win64 -- bash -c '
  . "$BRISOLT_LIB"
  set -e
  echo "--- wine setup.exe /a"
  BRISOLT_ENGINE=$MAIN_JOB_SETUP start_engine /a
  wait_exit "$BG_PID" 120
  echo "--- installer exit code: $EXIT_CODE (1 after every installation that reaches its end)"
  dir="C:\\Program Files (x86)\\Hello Brisolt"
  echo "--- installed files of $dir (path, size, attributes, last write UTC):"
  filelist "$dir" | tr -d "\r"
  echo "--- $dir\\Uninstall\\Install.LOG:"
  tr -d "\r" <"$(unix_path "$dir\\Uninstall\\Install.LOG")"
  screenshot after-install
'
