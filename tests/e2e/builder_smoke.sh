#!/usr/bin/env bash
# Builds the hello example with the real engine, checks it natively with
# `brisolt-build inspect`, then starts it under Wine in automatic mode: the
# engine must accept the payload (no corrupt-installer or missing-payload
# message) and end with an exit code.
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

BRISOLT_ENGINE=$setup
start_engine /a
wait_exit "$BG_PID" 30
if [ "$EXIT_CODE" = timeout ]; then
  # A box is up: the engine's closing message. It must not report damage.
  start_engine /a
  text=$(box_text "" 30)
  case "$text" in
    placeholder*) box_press "" 1 >/dev/null; wait_exit "$BG_PID"; e2e_skip "the engine is still the placeholder entry point" ;;
  esac
  box_press "" 1 >/dev/null
  wait_exit "$BG_PID"
  case "$text" in
    *corrupt*|*"no installation data"*|*"does not match the version"*)
      assert_eq "a message after the checks" "$text" "engine message for the built example" ;;
  esac
fi
assert_eq 1 "$EXIT_CODE" "exit code of the engine in automatic mode"
e2e_finish
