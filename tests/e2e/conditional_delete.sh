#!/usr/bin/env bash
# Conditional deletions of the install pass, on files placed in the
# installation folder before the installer runs: a wildcard, dates and sizes,
# " /s" through sub-folders, a deletion put off to the next restart by
# request and one put off because the file is held open. The restart
# question follows, since a file now waits for the restart.
. "$BRISOLT_LIB"

builder=$BRISOLT_BIN_DIR/brisolt-build
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"

work=$(mktemp -d)
locker_pid=""
cleanup() {
  exec 7>&- 2>/dev/null || true
  [ -n "$locker_pid" ] && wait "$locker_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then
  program_files='C:\Program Files (x86)'
else
  program_files='C:\Program Files'
fi
install_dir="$program_files\\Delete Tool"
dir=$(unix_path "$install_dir")

echo "new" >"$work/tool.txt"
cat >"$work/delete.toml" <<'TOML'
[product]
name = "Delete Tool"
default_dir = "Delete Tool"
[options]
always_log = true
ask_before_restart = true
[[file]]
source = "tool.txt"

[[delete]]
path = "old\\*.log"

[[delete]]
path = "dated\\*.dat"
condition = "modified_on_or_before"
value = "2021-01-01"

[[delete]]
path = "sized\\*.bin"
condition = "size_at_least"
value = "1000"

[[delete]]
path = "tree\\*.tmp /s"

[[delete]]
path = "%InstallDir%\\later\\requested.txt"
at_restart = true

[[delete]]
path = "later\\held.txt"
restart_on_failure = true

[[delete]]
path = "old\\keep.txt"
install = false
uninstall = true
TOML
assert_success "build the deleting installer" "$builder" build "$work/delete.toml" --engine "$BRISOLT_ENGINE" -o "$work/delete.exe"

# The files an earlier version left behind.
mkdir -p "$dir/old" "$dir/dated" "$dir/sized" "$dir/tree/sub" "$dir/later"
printf 'a' >"$dir/old/a.log"
printf 'b' >"$dir/old/b.log"
printf 'keep' >"$dir/old/keep.txt"
printf 'x' >"$dir/dated/before.dat"
touch -d "2020-03-01 12:00:00" "$dir/dated/before.dat"
printf 'x' >"$dir/dated/after.dat"
touch -d "2023-06-01 12:00:00" "$dir/dated/after.dat"
head -c 10 /dev/zero >"$dir/sized/small.bin"
head -c 5000 /dev/zero >"$dir/sized/big.bin"
printf 't' >"$dir/tree/x.tmp"
printf 't' >"$dir/tree/sub/y.tmp"
printf 't' >"$dir/tree/sub/z.txt"
printf 'r' >"$dir/later/requested.txt"
printf 'h' >"$dir/later/held.txt"

# Another program holds held.txt open without sharing.
mkfifo "$work/hold"
wine "$BRISOLT_WIN_BIN_DIR/filelocker.exe" "$install_dir\\later\\held.txt" 120 <"$work/hold" >"$work/locker.out" 2>/dev/null &
locker_pid=$!
exec 7>"$work/hold"
for _ in $(seq 1 100); do grep -q locked "$work/locker.out" 2>/dev/null && break; sleep 0.1; done
assert_contains "$(cat "$work/locker.out")" "locked" "the helper holds held.txt"

start_engine_with() { BRISOLT_ENGINE=$1 start_engine /a; }
start_engine_with "$work/delete.exe"
# A deletion waits for the restart; with ask_before_restart the question
# comes even in automatic mode. No: no restart.
box_answer "Please confirm" 7 60 || true
assert_contains "$BOX_TEXT" "must be restarted" "the restart question is asked"
wait_exit "$BG_PID" 60
assert_eq 1 "$EXIT_CODE" "exit code after declining the restart"
exec 7>&-
wait "$locker_pid" 2>/dev/null
locker_pid=""

exists() { [ -e "$dir/$1" ] && echo present || echo gone; }
while read -r path expected what; do
  assert_eq "$expected" "$(exists "$path")" "$what"
done <<'LIST'
old/a.log gone wildcard-deleted-a
old/b.log gone wildcard-deleted-b
old/keep.txt present a-record-for-the-uninstall-pass-only
dated/before.dat gone modified-on-or-before-the-date
dated/after.dat present modified-after-the-date
sized/big.bin gone size-at-least-the-value
sized/small.bin present size-below-the-value
tree/x.tmp gone top-level-match
tree/sub/y.tmp gone sub-folder-match-with-/s
tree/sub/z.txt present other-name-in-the-sub-folder
later/requested.txt present requested-restart-deletion-waits
later/held.txt present held-file-waits-for-the-restart
tool.txt present the-product-file
LIST

log=$(cat "$dir/Uninstall/Install.LOG" 2>/dev/null)
assert_contains "$log" "Deleted file: $install_dir\\old\\a.log"$'\r\n' "deleted files are logged"
assert_contains "$log" "Deleted file: $install_dir\\tree\\sub\\y.tmp"$'\r\n' "a file of a sub-folder is logged"
assert_contains "$log" "File \"$install_dir\\later\\requested.txt\" will be deleted after rebooting."$'\r\n' \
  "a requested restart deletion is logged with a full stop"
assert_contains "$log" "File \"$install_dir\\later\\held.txt\" will be deleted after rebooting: " \
  "a held file is logged with the reason"
[[ "$log" == *"keep.txt"* ]] && _e2e_fail "the uninstall-only record is left alone by the install pass"
[[ "$log" == *"FAILURE SUMMARY"* ]] && _e2e_fail "registered deletions are no failures"

pending=$(regcheck get 'HKLM\System\CurrentControlSet\Control\Session Manager' PendingFileRenameOperations)
# A deletion is a pair of the path and an empty target.
assert_contains "$pending" "$(escape_text "\\??\\$install_dir\\later\\requested.txt")\\0\\0" \
  "requested.txt waits in the pending operations as a deletion"
assert_contains "$pending" "$(escape_text "\\??\\$install_dir\\later\\held.txt")" \
  "held.txt waits in the pending operations"

e2e_finish
