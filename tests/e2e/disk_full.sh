#!/usr/bin/env bash
# A full disk: drive R: is a 1 MB tmpfs and the first entry is larger. The
# write fails with the system's reason in the failure summary, no cut-short
# file is left behind, nothing is deferred to a restart, and the run goes on
# with the next entry; the /r program does not run after a run with failures.
# A log that cannot be written on a full drive leaves no empty Install.LOG.
# Skipped where the sandbox does not allow mounting.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
small=$(mktemp -d)
mounted=0
cleanup() {
  rm -f "$WINEPREFIX/dosdevices/r:"
  [ $mounted = 1 ] && umount "$small"
  rmdir "$small" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mount -t tmpfs -o size=1m tmpfs "$small" 2>/dev/null || e2e_skip "cannot mount a small tmpfs here"
mounted=1
ln -sfn "$small" "$WINEPREFIX/dosdevices/r:"

cp -r "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/disk_full/." "$work/"
head -c 2500000 /dev/urandom >"$work/big.bin"
build_setup "$work/brisolt.toml" "$work/setup.exe"
run_setup_auto "$work/setup.exe" '/r:"C:\windows\system32\cmd.exe /c echo ran>C:\ran-after.txt"'
assert_eq 1 "$EXIT_CODE" "exit code of the installation"
assert_success "the next entry is installed" cmp -s "$work/after.txt" "$(drive_c)/DiskFullTest/after.txt"
assert_success "no cut-short file is left on the full drive" test ! -e "$small/Full/big.bin"
assert_eq "" "$(ls "$small/Full" 2>/dev/null | grep -i '^LKT')" "no temporary file for a restart"

log=$(install_log "$(drive_c)/DiskFullTest")
summary=$(failure_lines "$log")
assert_contains "$summary" "Cannot write the file R:\\Full\\big.bin" "the failure summary names the file"
# The system's text for ERROR_DISK_FULL follows (Wine's words differ from Windows').
reason=$(grep -A1 -F 'Cannot write the file R:\Full\big.bin' <<<"$summary" | sed -n 2p)
case "$reason" in
  "Disk full." | "There is not enough space on the disk.") assert_eq ok ok "the reason is the full disk" ;;
  *) assert_eq "the disk-full text" "$reason" "the reason is the full disk" ;;
esac
assert_log_lacks "$log" "registered for replacement" "nothing is registered for a restart"
# A /r program would start without being waited for: let everything end first.
wineserver -w
assert_success "the /r program does not run after a failure" test ! -e "$(drive_c)/ran-after.txt"

# --- a log on a full drive ------------------------------------------------------------------
# The drive is filled from outside; the installation folder is on it. The
# log cannot be written, and none is left behind (not an empty one).
rm -rf "$small/Full"
mkdir -p "$work/onfull"
printf 'small\n' >"$work/onfull/small.txt"
cat >"$work/onfull/brisolt.toml" <<'TOML'
[product]
name = "Full Log Test"
version = "1.0"
default_dir = "R:\\Logged"
[options]
no_window = true
ask_before_restart = true
always_log = true
[[file]]
source = "small.txt"
TOML
build_setup "$work/onfull/brisolt.toml" "$work/onfull.exe"
mkdir -p "$small/Logged/Uninstall"
dd if=/dev/zero of="$small/filler" bs=4096 2>/dev/null || true
run_setup_auto "$work/onfull.exe"
assert_eq 1 "$EXIT_CODE" "exit code on the full drive"
assert_success "no empty or cut-short Install.LOG" test ! -e "$small/Logged/Uninstall/Install.LOG"
e2e_finish
