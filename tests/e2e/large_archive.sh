#!/usr/bin/env bash
# Large archives: an entry of about 300 MB, and an archive of 3,000 small
# files in 30 folders, install correctly. The engine's peak memory (VmHWM of
# its Wine process) is measured and printed for each, with the payload size
# for comparison.
# prefixes: win64
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$BRISOLT_SOURCE_DIR"/tests/e2e/fixtures/large_archive/*.toml "$work/"
c=$(drive_c)

# descendants PID - PID and every process below it.
descendants() {
  local p
  echo "$1"
  for p in $(pgrep -P "$1" 2>/dev/null); do descendants "$p"; done
}

# run_measured SETUP - run_setup_auto, sampling the peak resident memory of
# the engine's process and its descendants into PEAK_KB.
run_measured() {
  local setup=$1
  PEAK_KB=0
  BRISOLT_ENGINE=$setup start_engine /a
  local pid=$BG_PID
  while kill -0 "$pid" 2>/dev/null; do
    for p in $(descendants "$pid"); do
      local hwm
      hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$p/status" 2>/dev/null)
      [ -n "$hwm" ] && [ "$hwm" -gt "$PEAK_KB" ] && PEAK_KB=$hwm && MEASURED="$p $(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)"
    done
    sleep 0.2
  done
  wait_exit "$pid" 10
  echo "measured processes: $MEASURED"
}

# --- one large entry ------------------------------------------------------------
head -c 314572800 /dev/urandom >"$work/big.bin"
build_setup "$work/big.toml" "$work/big.exe"
run_measured "$work/big.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the large-entry installation"
assert_success "the large entry is installed intact" cmp -s "$work/big.bin" "$c/LargeEntryTest/big.bin"
assert_eq "" "$(failure_lines "$(install_log "$c/LargeEntryTest")")" "no failure summary for the large entry"
echo "large entry: payload $(($(stat -c %s "$work/big.exe") / 1024)) KB, engine peak memory ${PEAK_KB} KB"
rm -f "$work/big.bin" "$work/big.exe" "$c/LargeEntryTest/big.bin"

# --- many small files -------------------------------------------------------------
for d in $(seq -w 0 29); do
  mkdir -p "$work/many/dir$d"
  for f in $(seq -w 0 99); do printf 'file %s of folder %s\n' "$f" "$d" >"$work/many/dir$d/f$f.txt"; done
done
build_setup "$work/many.toml" "$work/many.exe"
run_measured "$work/many.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the many-files installation"
assert_success "every small file is installed" diff -r "$work/many" "$c/ManyFilesTest" -x Uninstall
assert_eq "" "$(failure_lines "$(install_log "$c/ManyFilesTest")")" "no failure summary for the many files"
echo "many files: payload $(($(stat -c %s "$work/many.exe") / 1024)) KB, engine peak memory ${PEAK_KB} KB"
e2e_finish
