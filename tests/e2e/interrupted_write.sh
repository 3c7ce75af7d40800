#!/usr/bin/env bash
# An installation killed while it writes a large entry leaves no cut-short
# file under the entry's name: the data goes to "<name>.~brisolt" and is
# renamed over the target only when complete. The rerun installs the whole
# file (a versioned entry is not taken as up to date) and deletes the
# partial file the killed run left, and the log body it left in %TEMP%.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$(drive_c)
mkdir -p "$work/p"
head -c 60000000 /dev/urandom >"$work/p/big.bin"
cat >"$work/p/brisolt.toml" <<'TOML'
[product]
name = "Interrupted Test"
version = "1.0"
default_dir = "C:\\CutTest"
[options]
no_window = true
ask_before_restart = true
always_log = true
compress = false
verify_checksums = false
[[file]]
source = "big.bin"
type = "versioned"
TOML
build_setup "$work/p/brisolt.toml" "$work/setup.exe"

BRISOLT_ENGINE=$work/setup.exe start_engine /a
# Kill the run as soon as some of the data is on disk, under either name.
killed=0
for _ in $(seq 1 3000); do
  size=$(stat -c %s "$c/CutTest/big.bin.~brisolt" "$c/CutTest/big.bin" 2>/dev/null | sort -n | tail -1)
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
temp=$(unix_path "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')")
# A log body left with content (the killed run's may still be empty), and
# a fresh empty name, which may belong to a run that is starting.
printf 'Installing...\r\n' >"$temp/LKTbody.tmp"
: >"$temp/LKTfresh.tmp"

run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the rerun"
assert_success "the rerun installs the whole file" cmp -s "$work/p/big.bin" "$c/CutTest/big.bin"
assert_success "the partial file is gone" test ! -e "$c/CutTest/big.bin.~brisolt"
assert_eq "" "$(find "$temp" -maxdepth 1 -name 'LKT*.tmp' -size +0)" "log bodies left in %TEMP% are deleted"
assert_success "a fresh empty temporary name stays" test -e "$temp/LKTfresh.tmp"
log=$(install_log "$c/CutTest")
assert_log_lacks "$log" "is not newer" "the rerun does not take a cut-short file as installed"
e2e_finish
