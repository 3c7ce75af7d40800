#!/usr/bin/env bash
# An installation killed while it writes a large entry leaves no cut-short
# file under the entry's name: the data goes to the hidden staging folder
# ".~brisolt" inside the target's folder and is renamed over the target
# only when complete. The rerun installs the whole file (a versioned entry
# is not taken as up to date) and deletes what the killed run left: the
# staging folder with its partial file, a "<name>.~brisolt" beside the
# target (what installers of the earlier form leave), and the log body in
# %TEMP%. After the rerun no staging folder is left in the tree, none is in
# the uninstall records, and the uninstallation leaves no folder behind.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/uninstall.bash"
require_installer
require_uninstaller

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$(drive_c)
mkdir -p "$work/p"
head -c 60000000 /dev/urandom >"$work/p/big.bin"
mkdir -p "$work/p/docs"
for i in $(seq 1 30); do echo "note $i" >"$work/p/docs/note$i.txt"; done
cat >"$work/p/brisolt.toml" <<'TOML'
[product]
name = "Interrupted Test"
version = "1.0"
default_dir = "C:\\CutTest"
uninstall_key = "InterruptedTest"
[options]
progress_dialog = false
ask_before_restart = true
always_log = true
compress = false
verify_checksums = false
[[file]]
source = "docs"
name = "docs"
[[file]]
source = "big.bin"
type = "versioned"
TOML
build_setup "$work/p/brisolt.toml" "$work/setup.exe"

BRISOLT_ENGINE=$work/setup.exe start_engine /a
# Kill the run as soon as some of the data is on disk, under any name.
killed=0
for _ in $(seq 1 3000); do
  size=$(stat -c %s "$c/CutTest/.~brisolt/big.bin" "$c/CutTest/big.bin.~brisolt" "$c/CutTest/big.bin" 2>/dev/null |
    sort -n | tail -1)
  if [ -n "$size" ] && [ "$size" -gt 1000000 ] && [ "$size" -lt 60000000 ]; then
    wineserver -k
    killed=1
    break
  fi
  kill -0 "$BG_PID" 2>/dev/null || break
  sleep 0.01
done
wait "$BG_PID" 2>/dev/null
[ $killed = 1 ] || e2e_skip "the write finished before it could be interrupted"
assert_success "no cut-short file under the entry's name" test ! -e "$c/CutTest/big.bin"
assert_success "the partial file is in the staging folder" test -f "$c/CutTest/.~brisolt/big.bin"
assert_success "the small files were written without one left in the staging folder" \
  test -f "$c/CutTest/docs/note30.txt" -a ! -e "$c/CutTest/docs/.~brisolt"
# What an installer of the earlier form leaves: the partial file beside the target.
head -c 5000 /dev/urandom >"$c/CutTest/big.bin.~brisolt"
temp=$(unix_path "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')")
# A log body left with content (the killed run's may still be empty), and
# a fresh empty name, which may belong to a run that is starting.
printf 'Installing...\r\n' >"$temp/LKTbody.tmp"
: >"$temp/LKTfresh.tmp"

run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the rerun"
assert_success "the rerun installs the whole file" cmp -s "$work/p/big.bin" "$c/CutTest/big.bin"
assert_eq "" "$(find "$c/CutTest" -name '*.~brisolt')" "no staging folder and no partial file of either form is left"
assert_eq 30 "$(find "$c/CutTest/docs" -type f | wc -l)" "the small files are installed once each"
assert_eq "" "$(find "$temp" -maxdepth 1 -name 'LKT*.tmp' -size +0)" "log bodies left in %TEMP% are deleted"
assert_success "a fresh empty temporary name stays" test -e "$temp/LKTfresh.tmp"
log=$(install_log "$c/CutTest")
assert_log_lacks "$log" "is not newer" "the rerun does not take a cut-short file as installed"
assert_success "the uninstall records name no staging folder" \
  bash -c "! grep -aqi 'brisolt' '$c/CutTest/Uninstall/Uninstall.DAT'"
uninstall_product InterruptedTest "$c/CutTest"
assert_eq 0 "$EXIT_CODE" "the uninstallation succeeds"
assert_success "the uninstallation leaves no folder behind" test ! -e "$c/CutTest"
e2e_finish
