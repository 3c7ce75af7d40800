#!/usr/bin/env bash
# Damaged payloads: every corrupt-installer check that a payload can provoke.
# A good installer is built from a small fixture; payload_doctor derives one
# damaged copy per row; the engine, even in automatic mode, must show the
# corrupt-installer box ending in "Error code: N" and exit with code 1.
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

# damage | expected code
cases=(
  magic 20
  config-size 22
  config-checksum 25
  entry-count 27
  entry-size 28
  archive-size 29
  end-marker 32
  image-checksum 40
  payload-end-negative 45
  payload-end-short 46
  config-garbage 47
  archive-checksum 55
  block-decode 60
  block-size-zero 61
  block-checksum 62
  block-too-large 63
  entry-name 70
  entry-data 100
  entry-type 110
  archive-left 80
  decoded-left 83
)

for ((i = 0; i < ${#cases[@]}; i += 2)); do
  damage=${cases[i]} code=${cases[i + 1]}
  bad=$work/$damage.exe
  if ! "$doctor" "$good" "$bad" "$damage"; then
    assert_eq "damaged copy" "payload_doctor failed" "derive $damage"
    continue
  fi
  BRISOLT_ENGINE=$bad start_engine /a
  box_answer "" 1 30
  wait_exit "$BG_PID" 30
  assert_contains "$BOX_TEXT" "This installation program is corrupt." "corrupt box for $damage"
  assert_eq "Error code: $code" "${BOX_TEXT##*\\n}" "error code for $damage"
  assert_eq 1 "$EXIT_CODE" "exit code for $damage"
done

# A version mismatch names the payload's version.
"$doctor" "$good" "$work/version.exe" "version=27.0.5.1"
BRISOLT_ENGINE=$work/version.exe start_engine /a
box_answer "" 1 30
wait_exit "$BG_PID" 30
assert_contains "$BOX_TEXT" "The installer version (27.0.5) does not match the version of" "version box"
assert_contains "$BOX_TEXT" "(27.0.5.1)" "version box names the payload's version"
assert_eq 1 "$EXIT_CODE" "exit code for the version mismatch"

# A version that differs only by a leading zero matches.
"$doctor" "$good" "$work/zero.exe" "version=27.0.05"
BRISOLT_ENGINE=$work/zero.exe start_engine /a
wait_exit "$BG_PID" 30
if [ "$EXIT_CODE" = timeout ]; then
  BRISOLT_ENGINE=$work/zero.exe start_engine /a
  box_answer "" 1 30
  wait_exit "$BG_PID" 30
  assert_eq "" "$(printf '%s' "$BOX_TEXT" | grep -o 'does not match' || true)" "27.0.05 matches 27.0.5"
else
  assert_eq 1 "$EXIT_CODE" "27.0.05 matches 27.0.5 and the run ends"
fi
e2e_finish
