#!/usr/bin/env bash
# Stale reboot-time operations: an earlier uninstallation left a pending
# deletion of one file and a pending move onto another that this
# installation writes again. After the archive walk both pairs are gone
# (logged with the lower-cased paths), the stale temporary source is
# deleted, and an unrelated pair stays.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/stale_pending
c=$(drive_c)
mkdir -p "$c/StaleTest" "$c/Elsewhere"
printf 'stale temporary\n' >"$c/StaleTest/LKTdead.tmp"
printf 'other\n' >"$c/Elsewhere/other.tmp"

# set_pending TEXT... / get_pending - the list of reboot-time operations,
# exactly (reg.exe cannot write an empty text inside a list).
set_pending() { wine "$BRISOLT_WIN_BIN_DIR/pendingops.exe" set "$@"; }
get_pending() { wine "$BRISOLT_WIN_BIN_DIR/pendingops.exe" get | tr -d '\r'; }
set_pending '\??\C:\Elsewhere\other.tmp' '!\??\C:\Elsewhere\other.txt' \
  '\??\C:\STALETEST\App.txt' '' \
  '\??\C:\StaleTest\LKTdead.tmp' '!\??\C:\StaleTest\LIB.TXT'
assert_contains "$(get_pending)" 'App.txt' "the stale pairs are in place"

build_setup "$fixture/brisolt.toml" "$work/setup.exe"
run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the installation"
assert_success "App.txt is installed" cmp -s "$fixture/App.txt" "$c/StaleTest/App.txt"

log=$(install_log "$c/StaleTest")
assert_log_has "$log" 'File "c:\staletest\app.txt" was removed from the list of pending deletions.' "pending deletion removed"
assert_log_has "$log" 'File "c:\staletest\lib.txt" was removed from the list of pending moves.' "pending move removed"
assert_eq '\??\C:\Elsewhere\other.tmp
!\??\C:\Elsewhere\other.txt' "$(get_pending)" "only the unrelated pair stays"
assert_success "the stale temporary file is deleted" test ! -e "$c/StaleTest/LKTdead.tmp"
assert_success "the unrelated source stays" test -e "$c/Elsewhere/other.tmp"
assert_eq "" "$(failure_lines "$log")" "no failure summary"
e2e_finish
