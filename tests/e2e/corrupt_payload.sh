#!/usr/bin/env bash
# Damaged payloads: every corrupt-installer check that a payload can provoke.
# A good installer is built from a small fixture; payload_doctor derives one
# damaged copy per row; the engine, even in automatic mode, must show the
# corrupt-installer box ending in "Error code: N" and exit with code 1. Damage
# found before the message table is loaded shows the built-in text; damage
# found later (the archive, read when the installation starts) shows message
# 13 of the product's table, here the builder's English one.
. "$BRISOLT_LIB"

builder=$BRISOLT_BIN_DIR/brisolt-build
doctor=$BRISOLT_BIN_DIR/test/payload_doctor
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -x "$doctor" ] || e2e_skip "payload_doctor is not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
good=$work/good.exe
assert_success "build the fixture" \
  "$builder" build "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/corrupt/brisolt.toml" \
  --engine "$BRISOLT_ENGINE" -o "$good"

# Box texts as the driver prints them (escaped), with %d for the code.
builtin_text=$(escape_text $'This installation program is corrupt.  This is usually caused by a faulty download, but it can also be caused by a virus on your computer.  The installation cannot proceed.\r\n\r\nDelete the corrupted installer (to prevent caching), then re-download it.  If the problem persists, check your system for viruses.\r\n\r\nError code: %d')
# The message file writes line breaks as \n; the table turns them into CR LF.
table_text=$(sed -n 's/^13: //p' "$BRISOLT_SOURCE_DIR/builder/messages/en.txt" | sed 's/\\n/\\r\\n/g')
[ -n "$table_text" ] || assert_eq "message 13" "" "the builder's English message 13 is found"

# answer_any_box PID SECONDS - until the program PID ends or SECONDS pass,
# answers the first message box with OK: BOX_TEXT is its text ("" when none
# came). Short driver waits keep a run that ends without a box from costing
# the whole limit, and a box that comes late is still seen.
answer_any_box() {
  local pid=$1 until=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $until ]; do
    BOX_CAPTION="" BOX_TEXT=""
    # A box that was read counts even when the driver's wait for its end
    # ran out.
    box_answer "" 1 5 2>/dev/null || true
    [ -n "$BOX_CAPTION$BOX_TEXT" ] && return 0
  done
  BOX_TEXT=""
  return 1
}

# run_damaged SETUP - runs SETUP in automatic mode, answers its box and
# collects the exit code (EXIT_CODE, "timeout" after 30 s).
run_damaged() {
  BRISOLT_ENGINE=$1 start_engine /a
  answer_any_box "$BG_PID" 30 || true
  wait_exit "$BG_PID" 30
}

# damage | expected code | text: builtin (before the table) or table
cases=(
  magic 20 builtin
  config-size 22 builtin
  config-checksum 25 builtin
  entry-count 27 builtin
  entry-size 28 builtin
  archive-size 29 builtin
  end-marker 32 builtin
  image-checksum 40 builtin
  payload-end-negative 45 builtin
  config-garbage 47 builtin
  payload-end-short 46 table
  archive-checksum 55 table
  block-decode 60 table
  block-size-zero 61 table
  block-checksum 62 table
  block-too-large 63 table
  entry-name 70 table
  entry-data 100 table
  entry-type 110 table
  archive-left 80 table
  decoded-left 83 table
)

for ((i = 0; i < ${#cases[@]}; i += 3)); do
  damage=${cases[i]} code=${cases[i + 1]} source=${cases[i + 2]}
  bad=$work/$damage.exe
  if ! "$doctor" "$good" "$bad" "$damage"; then
    assert_eq "damaged copy" "payload_doctor failed" "derive $damage"
    continue
  fi
  run_damaged "$bad"
  if [ "$source" = builtin ]; then expected=$builtin_text; else expected=$table_text; fi
  assert_eq "${expected/\%d/$code}" "$BOX_TEXT" "corrupt box for $damage ($source text)"
  assert_eq 1 "$EXIT_CODE" "exit code for $damage"
done

# A version mismatch names the payload's version.
assert_success "derive version=27.0.5.1" "$doctor" "$good" "$work/version.exe" "version=27.0.5.1"
run_damaged "$work/version.exe"
assert_contains "$BOX_TEXT" "The installer version (27.0.5) does not match the version of" "version box"
assert_contains "$BOX_TEXT" "(27.0.5.1)" "version box names the payload's version"
assert_eq 1 "$EXIT_CODE" "exit code for the version mismatch"

# A version that differs only by a leading zero matches: whatever the run
# does next, it never shows the mismatch box.
assert_success "derive version=27.0.05" "$doctor" "$good" "$work/zero.exe" "version=27.0.05"
run_damaged "$work/zero.exe"
assert_eq "" "$(printf '%s' "$BOX_TEXT" | grep -o 'does not match' || true)" "27.0.05 matches 27.0.5"
assert_eq 1 "$EXIT_CODE" "exit code after the matching version"
e2e_finish
