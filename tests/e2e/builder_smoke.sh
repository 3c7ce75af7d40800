#!/usr/bin/env bash
# Builds the hello example with the real engine, checks it natively with
# `brisolt-build inspect`, then starts it under Wine in automatic mode: the
# engine must accept the payload and run to its end without any box.
. "$BRISOLT_LIB"

builder=$BRISOLT_BIN_DIR/brisolt-build
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
setup=$work/hello-setup.exe

assert_success "build the example" \
  "$builder" build "$BRISOLT_SOURCE_DIR/examples/hello/brisolt.toml" --engine "$BRISOLT_ENGINE" -o "$setup"
assert_success "inspect the example" "$builder" inspect "$setup"

# The same inputs give the same bytes.
assert_success "build the example again" \
  "$builder" build "$BRISOLT_SOURCE_DIR/examples/hello/brisolt.toml" --engine "$BRISOLT_ENGINE" -o "$work/again.exe"
assert_success "builds are identical" cmp "$setup" "$work/again.exe"

# A project with an error: the message names file and line, the exit code is
# 1, and neither the installer nor a partial file is left behind.
printf '[product]\nname = "Broken"\n[options]\ncompres = true\n' >"$work/broken.toml"
rc=0
errors=$("$builder" build "$work/broken.toml" --engine "$BRISOLT_ENGINE" -o "$work/broken.exe" 2>&1) || rc=$?
assert_eq 1 "$rc" "exit code of a build with an error"
assert_contains "$errors" "$work/broken.toml:4: error: unknown option 'compres' in [options]" "the error names file and line"
assert_eq "" "$(ls "$work" | grep '^broken\.exe' || true)" "no output after a failed build"

# answer_any_box PID SECONDS - until the program PID ends or SECONDS pass,
# answers the first message box with OK: BOX_TEXT is its text ("" when none
# came).
answer_any_box() {
  local pid=$1 until=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $until ]; do
    BOX_CAPTION="" BOX_TEXT=""
    box_answer "" 1 5 2>/dev/null || true
    [ -n "$BOX_CAPTION$BOX_TEXT" ] && return 0
  done
  BOX_TEXT=""
  return 1
}

# In automatic mode the engine shows no box unless it stops: a damaged
# payload, a missing payload or a version mismatch would each show one.
BRISOLT_ENGINE=$setup
start_engine /a
answer_any_box "$BG_PID" 60 || true
wait_exit "$BG_PID" 30
assert_eq "" "$BOX_TEXT" "no box from the built example in automatic mode"
assert_eq 1 "$EXIT_CODE" "exit code of the engine in automatic mode"
e2e_finish
