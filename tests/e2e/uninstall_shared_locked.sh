#!/usr/bin/env bash
# Two products share a file: uninstalling one takes its count back and keeps
# the file, uninstalling the second removes it. A file held open during the
# uninstallation stays, is reported, and is the only file record of the
# rewritten Uninstall.DAT; the uninstall key stays too, and a second run
# after the file is released finishes the job. A window named by the
# product's window-closing record is closed before anything is removed. The entry's values are
# checked as Windows reads them, and the interactive UninstallString asks its
# question and reports the end in boxes.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/uninstall.bash"
require_installer
require_uninstaller

work=$(mktemp -d)
locker_pid=""
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$locker_pid" ] && kill "$locker_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/uninstall
build_setup "$fixture/brisolt.toml" "$work/one.exe"
build_setup "$fixture/second.toml" "$work/two.exe"
one=$(drive_c)/RoundTrip
two=$(drive_c)/RoundTrip2
shared_key='HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs'
make_shared_dlls_key
run_setup_auto "$work/one.exe"
assert_eq 1 "$EXIT_CODE" "the first product installs"
run_setup_auto "$work/two.exe"
assert_eq 1 "$EXIT_CODE" "the second product installs"
assert_eq "$(printf 'REG_DWORD\t0x00000002')" "$(regcheck get "$shared_key" 'C:\RTShared\shared.dll')" "two products count the shared file"

assert_success "the second product's uninstaller is a copy of its installer" cmp -s "$work/two.exe" "$two/Uninstall/Uninstall.exe"
assert_success "the first product's uninstaller has no payload" \
  test "$(stat -c %s "$one/Uninstall/Uninstall.exe")" -lt "$(stat -c %s "$work/one.exe")"

# --- the entry as Windows reads it ------------------------------------------------------
key=$(uninstall_key RoundTripTwo)
values=$(regcheck values "$key" | tr -d '\r')
uninstaller='C:\\RoundTrip2\\Uninstall\\Uninstall.exe'
for line in \
  "UninstallString	REG_SZ	\"$uninstaller\" /u:\"RoundTripTwo\"" \
  "QuietUninstallString	REG_SZ	\"$uninstaller\" /a /u:\"RoundTripTwo\"" \
  "DisplayName	REG_SZ	Round Trip Two" \
  "DisplayVersion	REG_SZ	1.0" \
  "DisplayIcon	REG_SZ	$uninstaller,0" \
  "NoModify	REG_DWORD	0x00000001" \
  "NoRepair	REG_DWORD	0x00000001" \
  "VersionMajor	REG_DWORD	0x00000001" \
  "VersionMinor	REG_DWORD	0x00000000" \
  "EstimatedSize	REG_DWORD	0x00000004" \
  "Bitness	REG_DWORD	0x00000000" \
  "UninstallSubdir	REG_SZ	Uninstall" \
  "InstallLocation	REG_SZ	C:\\\\RoundTrip2" \
  "SharedFiles	REG_SZ	\"C:\\\\RTShared\\\\shared.dll\"" \
  "MonoColor	REG_DWORD	0x00000000"; do
  assert_log_has "$values" "$line" "entry value ${line%%	*}"
done
for name in Publisher ShortcutMode NotifyURL UninstallBatch1 UninstallBatch2 ProductFonts BitmapSize BitmapTPI StretchMode; do
  assert_log_lacks "$values" "$name	" "an empty $name is not written"
done
assert_success "the install date has the library's default form" \
  grep -qE '^InstallDate	REG_SZ	[0-9]{1,2}/[0-9]{1,2}/[0-9]{2} [0-9]{1,2}:[0-9]{2}:[0-9]{2}[ap]$' <<<"$values"
one_values=$(regcheck values "$(uninstall_key RoundTrip)" | tr -d '\r')
assert_log_has "$one_values" "VersionMinor	REG_DWORD	0x0000000C" "version 5.12.3 gives minor 12"
assert_log_has "$one_values" "Comments	REG_SZ	made by the round-trip test" "a configured value is written into the entry"
assert_log_lacks "$one_values" "EstimatedSize" "less than 1 KiB installed writes no EstimatedSize"
assert_eq "$(printf 'REG_SZ\tC:\\\\RoundTrip')" "$(regcheck get 'HKCU\Software\Brisolt Tests\Round Trip' Folder)" \
  "a configured value with a key path goes to that key"

# --- the second product, through its UninstallString and the boxes --------------------------
# Its window-closing record closes Notepad first.
wine notepad </dev/null >/dev/null 2>&1 &
notepad_pid=$!
assert_success "Notepad is running" uidriver wait --class Notepad --timeout 30
command=$(regcheck raw "$key" UninstallString)
run_command_line "$command"
for _ in $(seq 50); do kill -0 "$notepad_pid" 2>/dev/null || break; sleep 0.1; done
assert_success "the uninstaller closed Notepad" bash -c "! kill -0 $notepad_pid 2>/dev/null"
assert_eq 0 "$EXIT_CODE" "the interactive uninstallation succeeds"
assert_contains "$BOXES" "Do you want to remove Round Trip Two and all of its parts from your computer?" "it asks first"
assert_contains "$BOXES" "Round Trip Two was removed from your computer." "it reports the end"
wait_gone "$two" 30
assert_success "the second product's folder is gone" test ! -e "$two"
assert_success "the shared file stays for the first product" test -f "$(drive_c)/RTShared/shared.dll"
assert_eq "$(printf 'REG_DWORD\t0x00000001')" "$(regcheck get "$shared_key" 'C:\RTShared\shared.dll')" "one count is left"
assert_success "the second product's entry is gone" bash -c "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' exists '$key'"

# --- the first product with a file in use -----------------------------------------------------
mkfifo "$work/hold"
wine "$BRISOLT_WIN_BIN_DIR/filelocker.exe" 'C:\RoundTrip\sub\b.txt' 200 <"$work/hold" >"$work/locker.out" 2>&1 &
locker_pid=$!
exec 3>"$work/hold"
for _ in $(seq 100); do grep -q locked "$work/locker.out" && break; sleep 0.1; done
run_uninstaller "$work/one.exe" '/a /u:"RoundTrip"'
assert_eq 1 "$EXIT_CODE" "a run that leaves a file behind ends with exit code 1"
assert_success "the file in use stays" test -f "$one/sub/b.txt"
assert_success "the other files are gone" test ! -e "$one/app.txt" -a ! -e "$one/sub/deeper"
records=$(sed -n '1,/^\[Strings\]/p' "$one/Uninstall/Uninstall.DAT" | tr -d '\r' | grep -v -e '^$' -e '^\[Strings\]$' -e '^~')
assert_eq 'C:\RoundTrip\sub\b.txt' "$records" "the file in use is the only file record left"
assert_success "the entry stays for the retry" regcheck exists "$(uninstall_key RoundTrip)"
assert_success "the shared file went with its last count" test ! -e "$(drive_c)/RTShared/shared.dll"
exec 3>&-
wait "$locker_pid" 2>/dev/null
locker_pid=""

# The retry runs from the installer, not from the installed uninstaller:
# the self-removal deletes the installed uninstaller and leaves the
# installer that was run alone.
run_uninstaller "$work/one.exe" '/a /u:"RoundTrip"'
assert_eq 0 "$EXIT_CODE" "the retry finishes the job"
wait_gone "$one/Uninstall" 30
assert_eq "keep.txt" "$(ls "$one")" "only the permanent file is left"
sleep 4
assert_success "the installer that ran the retry is not deleted" test -f "$work/one.exe"
assert_success "the entry is gone after the retry" bash -c "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' exists '$(uninstall_key RoundTrip)'"
rm -f "$(drive_c)/rt-batch-before.txt" "$(drive_c)/rt-batch-after.txt"
e2e_finish
