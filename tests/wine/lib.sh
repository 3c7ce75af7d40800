# Helpers for end-to-end scripts (tests/e2e/*.sh). Source it first:
#   . "$BRISOLT_LIB"
# ctest runs each script inside its own prefix copy (tests/wine/with-prefix.sh),
# with WINEPREFIX, DISPLAY, BRISOLT_PREFIX_KIND (win64 or win32),
# BRISOLT_BIN_DIR, BRISOLT_WIN_BIN_DIR, BRISOLT_BUILD_DIR and BRISOLT_SOURCE_DIR
# set. A script runs its checks, then ends with "e2e_finish", which exits 1
# when any check failed.
#
# Exit codes: `wine PROG` returns PROG's Windows exit code (modulo 256), for
# console and GUI programs alike, so "wine prog; echo $?" is the real code.
set -uo pipefail

: "${BRISOLT_BIN_DIR:?run e2e scripts through ctest or tests/wine/with-prefix.sh}"
: "${BRISOLT_WIN_BIN_DIR:=$BRISOLT_BIN_DIR/win}"
BRISOLT_ENGINE=${BRISOLT_ENGINE:-$BRISOLT_BIN_DIR/brisolt-engine.exe}
e2e_checks=0
e2e_failures=0
EXIT_CODE=""

# --- running Windows programs ---------------------------------------------------

# uidriver / regcheck / filelist ARGS... - the test tools (see tests/tools/*.cpp).
uidriver() { wine "$BRISOLT_WIN_BIN_DIR/uidriver.exe" "$@"; }
regcheck() { wine "$BRISOLT_WIN_BIN_DIR/regcheck.exe" "$@"; }
filelist() { wine "$BRISOLT_WIN_BIN_DIR/filelist.exe" "$@"; }

# win_path UNIX_PATH - the Windows form of a path (Z:\...).
win_path() { winepath -w "$1" 2>/dev/null; }
# unix_path WINDOWS_PATH - the Unix form of a path inside the prefix.
unix_path() { winepath -u "$1" 2>/dev/null; }

# start_wine PROGRAM ARGS... - starts a Windows program in the background;
# its shell pid is in BG_PID. Collect its exit code with wait_exit.
start_wine() {
  wine "$@" </dev/null &
  BG_PID=$!
}

# start_engine ARGS... - starts the engine in the background (BG_PID).
# Wine quotes each argument that holds a space or a quote; use
# start_engine_raw for an exact command line.
start_engine() { start_wine "$BRISOLT_ENGINE" "$@"; }

# start_engine_raw 'TEXT' - starts the engine in the background (BG_PID) with
# exactly the Windows command line "<engine path>" TEXT, through runraw.
start_engine_raw() {
  BRISOLT_RAW_CMDLINE="\"$(win_path "$BRISOLT_ENGINE")\" $1" \
    start_wine "$BRISOLT_WIN_BIN_DIR/runraw.exe"
}

# wait_exit PID [SECONDS] - waits for a program started by start_wine and puts
# its exit code into EXIT_CODE; after SECONDS (default 60) it is killed and
# EXIT_CODE is "timeout". Call it directly, not inside $(...): only this shell
# can wait for its own children.
wait_exit() {
  local pid=$1 limit=$(( ${2:-60} * 10 )) i=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ $i -ge $limit ]; then
      echo "wait_exit: process $pid still running after ${2:-60} s; windows now:" >&2
      uidriver list >&2 || true
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      EXIT_CODE=timeout
      return 0
    fi
    sleep 0.1
    i=$((i + 1))
  done
  # "|| ..." keeps a non-zero code from ending a script that runs with set -e.
  EXIT_CODE=0
  wait "$pid" || EXIT_CODE=$?
}

# box_text CAPTION [SECONDS] - waits for a message box whose caption contains
# CAPTION ("" for any) and prints its text, escaped (\r \n \t \\), on one line.
box_text() {
  local args=(wait --class "#32770" --timeout "${2:-20}")
  [ -n "$1" ] && args+=(--caption "$1")
  uidriver "${args[@]}" --text-of 65535
}

# box_caption CAPTION [SECONDS] - the caption of that message box, escaped.
box_caption() {
  local args=(wait --class "#32770" --timeout "${2:-20}")
  [ -n "$1" ] && args+=(--caption "$1")
  uidriver "${args[@]}" --caption-text
}

# box_press CAPTION ID [SECONDS] - presses button ID (1 = OK, 2 = Cancel,
# 6 = Yes, 7 = No) of that message box and waits until the box is gone.
box_press() {
  local args=(wait --class "#32770" --timeout "${3:-20}")
  [ -n "$1" ] && args+=(--caption "$1")
  uidriver "${args[@]}" --press "$2" --wait-gone
}

# box_answer CAPTION ID [SECONDS] - waits for a message box, reads it and
# presses button ID, in one driver run: BOX_CAPTION and BOX_TEXT get the
# escaped caption and text. Returns the driver's exit code.
box_answer() {
  local args=(wait --class "#32770" --timeout "${3:-20}") out rc=0
  [ -n "$1" ] && args+=(--caption "$1")
  out=$(uidriver "${args[@]}" --caption-text --text-of 65535 --press "$2" --wait-gone) || rc=$?
  # Escaped texts hold no raw line break, so the first line is the caption.
  BOX_CAPTION=${out%%$'\n'*}
  BOX_TEXT=${out#*$'\n'}
  [ "$out" = "$BOX_CAPTION" ] && BOX_TEXT=""
  return $rc
}

# escape_text TEXT - TEXT escaped the way uidriver and regcheck print texts,
# so expected values can be written plainly: escape_text $'a\r\nb' -> a\r\nb
escape_text() {
  local s=$1
  s=${s//\\/\\\\}
  s=${s//$'\r'/\\r}
  s=${s//$'\n'/\\n}
  s=${s//$'\t'/\\t}
  printf '%s\n' "$s"
}

# private_display DIR - a display of this test's own (Xvfb with its frame
# buffer in DIR), for tests that read pixels of the whole screen: on the
# shared display another test's full-screen window may lie over theirs.
# screenshot then reads it; the server ends with the test's shell.
private_display() {
  local dir=$1 _
  mkdir -p "$dir"
  Xvfb -displayfd 8 -nolisten tcp -screen 0 1280x1024x24 -fbdir "$dir" \
    8>"$dir/display" 9>&- </dev/null >"$dir/xvfb.log" 2>&1 &
  PRIVATE_XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
  done
  [ -s "$dir/display" ] || { echo "private display did not start" >&2; cat "$dir/xvfb.log" >&2; return 1; }
  export DISPLAY=":$(tr -dc 0-9 <"$dir/display")"
  PRIVATE_SCREEN_DIR=$dir
}

# screenshot NAME - saves the virtual screen as
# $BRISOLT_BUILD_DIR/screenshots/<test>-NAME.png. All Wine tests of a run share
# one display, so windows of tests running in parallel may show too; run one
# test alone (ctest -R) for a clean picture.
screenshot() {
  local dir=${BRISOLT_BUILD_DIR:-.}/screenshots
  local out=$dir/${BRISOLT_TEST_NAME:-e2e}-$1.png
  mkdir -p "$dir"
  if python3 "$(dirname "${BASH_SOURCE[0]}")/xwd2png.py" \
      "${PRIVATE_SCREEN_DIR:-${BRISOLT_WINE_DIR:?}}/Xvfb_screen0" "$out"; then
    echo "screenshot: $out"
  else
    echo "screenshot: failed for $out" >&2
  fi
}

# --- checks -------------------------------------------------------------------------

_e2e_fail() {
  e2e_failures=$((e2e_failures + 1))
  echo "FAIL: $1" >&2
}

# assert_eq EXPECTED ACTUAL WHAT - equal texts; a mismatch prints both and a
# line diff.
assert_eq() {
  e2e_checks=$((e2e_checks + 1))
  if [ "$1" == "$2" ]; then
    echo "ok: $3"
    return 0
  fi
  _e2e_fail "$3"
  {
    echo "  expected: $1"
    echo "  actual:   $2"
    diff -u --label expected --label actual <(printf '%s\n' "$1") <(printf '%s\n' "$2") |
      tail -n +3 | sed 's/^/  /'
  } >&2
  return 1
}

# assert_contains HAYSTACK NEEDLE WHAT
assert_contains() {
  e2e_checks=$((e2e_checks + 1))
  if [[ "$1" == *"$2"* ]]; then
    echo "ok: $3"
    return 0
  fi
  _e2e_fail "$3"
  printf '  missing: %s\n  in:      %s\n' "$2" "$1" >&2
  return 1
}

# assert_success WHAT COMMAND... - the command exits with 0.
assert_success() {
  local what=$1
  shift
  e2e_checks=$((e2e_checks + 1))
  if "$@"; then
    echo "ok: $what"
    return 0
  fi
  local rc=$?
  _e2e_fail "$what (exit code $rc from: $*)"
  return 1
}

# e2e_skip REASON - ends the script as skipped (ctest shows it as not run).
e2e_skip() {
  echo "e2e ${BRISOLT_TEST_NAME:-$(basename "$0")}: skipped: $1"
  exit 77
}

# e2e_finish - summary and exit code of the script.
e2e_finish() {
  echo "e2e ${BRISOLT_TEST_NAME:-$(basename "$0")}: $((e2e_checks - e2e_failures)) of $e2e_checks checks passed"
  [ "$e2e_checks" -gt 0 ] || { echo "e2e: no checks ran" >&2; exit 1; }
  [ "$e2e_failures" -eq 0 ] || exit 1
  exit 0
}
