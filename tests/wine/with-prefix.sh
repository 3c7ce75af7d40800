#!/usr/bin/env bash
# Runs a command against a Wine prefix of the current test session.
#
#   with-prefix.sh [--shared] KIND -- COMMAND [ARGS...]
#
# KIND is win64 (WoW64 prefix) or win32. By default the command gets a private
# copy of the template prefix, so it may change anything in it and tests run in
# parallel (each copy has its own wineserver). Afterwards the copy's wineserver
# is killed and the copy removed.
#
# --shared runs in the template itself, without a copy. Only for commands that
# read Windows state and change nothing: a change would leak into every later
# test. The template's wineserver is stopped by the session cleanup.
#
# The command sees WINEPREFIX, WINEARCH, DISPLAY, WINEDEBUG, WINEDLLOVERRIDES
# and BRISOLT_PREFIX_KIND. Its exit code is returned; 124 when it ran past
# BRISOLT_WINE_CMD_TIMEOUT seconds (default 270, below ctest's limit, so the
# clean-up here still runs).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"

shared=0
if [ "${1:-}" = "--shared" ]; then shared=1; shift; fi
kind=${1:-}
if [ $# -lt 3 ] || [ "$2" != "--" ]; then
  echo "usage: with-prefix.sh [--shared] win64|win32 -- COMMAND [ARGS...]" >&2
  exit 2
fi
shift 2
arch=$(wine_arch "$kind")

if ! [ -f "$session_file" ]; then
  echo "with-prefix: no Wine session in $wine_dir; run tests/wine/setup.sh (ctest does)" >&2
  exit 2
fi
XVFB_PID=""
. "$session_file"
if ! xvfb_alive "$XVFB_PID"; then
  echo "with-prefix: the session's Xvfb (pid $XVFB_PID) is gone; run tests/wine/setup.sh" >&2
  exit 2
fi
if ! template_ready "$kind"; then
  echo "with-prefix: template $kind is not ready; run tests/wine/setup.sh" >&2
  exit 2
fi
template=$templates_dir/$kind

prefix=""
cleanup() {
  [ -n "$prefix" ] || return 0
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
  rm -rf "$prefix"
}

if [ $shared = 1 ]; then
  export WINEPREFIX=$template
else
  mkdir -p "$run_dir"
  name=${BRISOLT_TEST_NAME:-prefix}
  prefix=$(mktemp -d "$run_dir/${name//\//_}.XXXXXX")
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  start=$(now_ms)
  cp -a --reflink=auto "$template/." "$prefix/"
  echo "with-prefix: $kind copy ready in $(( $(now_ms) - start )) ms: $prefix" >&2
  export WINEPREFIX=$prefix
fi
export WINEARCH=$arch DISPLAY BRISOLT_PREFIX_KIND=$kind

rc=0
timeout --kill-after=10 "${BRISOLT_WINE_CMD_TIMEOUT:-270}" "$@" || rc=$?
if [ $rc = 124 ]; then
  echo "with-prefix: command timed out after ${BRISOLT_WINE_CMD_TIMEOUT:-270} s: $*" >&2
fi
exit $rc
