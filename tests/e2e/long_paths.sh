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
long_folder=$(printf 'y%.0s' $(seq 250))
mkdir -p "$work/p/$long_folder"
cp "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/security/one.txt" "$work/p/"
printf 'long\n' >"$work/p/$long_folder/$(printf 'x%.0s' $(seq 60)).txt"
cat >"$work/p/brisolt.toml" <<TOML
[product]
name = "Long Path Test"
version = "1.0"
default_dir = "C:\\\\LongTest"

[options]
no_window = true
ask_before_restart = true
always_log = true
defer_new_locked_files = true

[[file]]
source = "$long_folder"
name = "$long_folder"

[[file]]
source = "one.txt"
TOML
build_setup "$work/p/brisolt.toml" "$work/long.exe"
run_setup_auto "$work/long.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the installation"
assert_success "the short entry is installed" cmp -s "$work/p/one.txt" "$c/LongTest/one.txt"
assert_success "the long target's folder is not made" test ! -e "$c/LongTest/$long_folder"
log=$(install_log "$c/LongTest")
summary=$(failure_lines "$log")
assert_contains "$summary" "Path too long ($((12 + 250 + 1 + 64)) characters; at most 259 are supported)." "the summary names the reason"
e2e_finish
