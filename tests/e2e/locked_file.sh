#!/usr/bin/env bash
# A file in use: another process holds the target open without sharing. The
# installation writes the new content to an "LKT....tmp" file beside it,
# registers the move in PendingFileRenameOperations, logs the registration
# and reports no failure; the restart question is declined. After the lock
# is gone, a Wine restart performs the move.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
locker_pid=""
cleanup() {
  [ -n "$locker_pid" ] && kill "$locker_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/locked_file
target=$(drive_c)/LockTest
mkdir -p "$target"
printf 'old content\n' >"$target/busy.dll"
touch -d '2001-01-01 00:00:00 UTC' "$target/busy.dll"
build_setup "$fixture/brisolt.toml" "$work/setup.exe"

# The locker holds the file until its input ends.
mkfifo "$work/hold"
wine "$BRISOLT_WIN_BIN_DIR/filelocker.exe" 'C:\LockTest\busy.dll' 200 <"$work/hold" >"$work/locker.out" 2>&1 &
locker_pid=$!
exec 3>"$work/hold"
for _ in $(seq 100); do grep -q locked "$work/locker.out" && break; sleep 0.1; done
assert_contains "$(cat "$work/locker.out")" "locked" "the target is locked"

run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the installation"
assert_eq "old content" "$(cat "$target/busy.dll")" "the locked target is unchanged for now"

temporaries=("$target"/LKT*.tmp)
assert_eq 1 "${#temporaries[@]}" "one temporary file beside the target"
temporary=${temporaries[0]}
assert_success "the temporary file holds the new content" cmp -s "$fixture/busy.dll" "$temporary"
temp_name=$(basename "$temporary")
[[ "$temp_name" =~ ^LKT[0-9A-Fa-f]+\.tmp$ ]]
assert_eq 0 $? "temporary file name $temp_name"

pending=$(regcheck get 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager' PendingFileRenameOperations)
assert_contains "$pending" "C:\\\\LockTest\\\\$temp_name\\0" "the pending list names the temporary file"
assert_contains "$pending" "C:\\\\LockTest\\\\busy.dll" "the pending list names the target"

log=$(install_log "$target")
assert_log_has "$log" "\"C:\\LockTest\\busy.dll\" was successfully registered for replacement." "registration line"
assert_log_has "$log" "Temporary file is \"C:\\LockTest\\$temp_name\"" "temporary file line"
assert_log_has "$log" "Reboot will be required." "reboot line"
assert_eq "" "$(failure_lines "$log")" "no failure summary"
assert_success "the restart question was asked and declined" test -n "$BOXES"

# Release the lock, then restart Wine: the delayed move runs.
exec 3>&-
wait "$locker_pid" 2>/dev/null
locker_pid=""
wineboot -r >/dev/null 2>&1
wineserver -w
assert_eq "new content" "$(cat "$target/busy.dll")" "the restart moved the new content in"
assert_success "the temporary file is gone" test ! -e "$temporary"
e2e_finish
