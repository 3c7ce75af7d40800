#!/usr/bin/env bash
# The main job: set-up, build, then run the engine under Wine (win64 prefix,
# Xvfb display) with "/a /x" and print the message box it shows, via the UI
# driver, with a screenshot in build/screenshots/, before pressing OK.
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

"$root/tests/wine/with-prefix.sh" win64 -- bash -c '
  . "$BRISOLT_LIB"
  set -e
  start_engine /a /x
  uidriver wait --class "#32770" --timeout 30 --dump
  screenshot usage-box
  echo "--- message text:"
  uidriver wait --class "#32770" --raw-text-of 65535
  echo
  box_press "" 1
  wait_exit "$BG_PID"
  echo "--- engine exit code: $EXIT_CODE"
'
