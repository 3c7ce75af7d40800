#!/usr/bin/env bash
# Paths longer than the system's MAX_PATH are refused with a clear reason,
# never handed to a call with a fixed buffer: an installation folder of 261
# characters from /d: (which used to overrun the temporary-name buffer and
# crash) is refused before anything is made, and an entry whose target is longer
# than 259 characters is reported in the failure summary while the others
# install.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$(drive_c)
z130=$(printf 'z%.0s' $(seq 130))
build_setup "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/security/brisolt.toml" "$work/setup.exe"

# --- an installation folder that is too long ----------------------------------------------
run_setup_auto "$work/setup.exe" "/d:\"C:\\$z130\\$z130\""
assert_eq 1 "$EXIT_CODE" "the run ends with exit code 1, not a crash"
# Error boxes are off in this silent run; the refusal comes before any folder is made.
assert_success "no folder was made" test ! -e "$c/$z130"

# --- an entry whose target is too long ----------------------------------------------------
# The builder refuses such names, so the long name is put into a built
# installer by payload_doctor (its last entry, which follows one.txt).
doctor=$BRISOLT_BIN_DIR/test/payload_doctor
[ -x "$doctor" ] || e2e_skip "payload_doctor is not built"
long_name="$(printf 'y%.0s' $(seq 250))\\$(printf 'x%.0s' $(seq 60)).txt"
assert_success "derive the long-name installer" "$doctor" "$work/setup.exe" "$work/long.exe" "last-name=$long_name"
rm -rf "$c/SecTest"
run_setup_auto "$work/long.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the installation"
assert_success "the short entry is installed" cmp -s "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/security/one.txt" "$c/SecTest/one.txt"
assert_success "the long target's folder is not made" test ! -e "$c/SecTest/$(printf 'y%.0s' $(seq 250))"
log=$(install_log "$c/SecTest")
summary=$(failure_lines "$log")
assert_contains "$summary" "Path too long ($((11 + 250 + 1 + 64)) characters; at most 259 are supported)." "the summary names the reason"
e2e_finish
