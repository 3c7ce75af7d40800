#!/usr/bin/env bash
# Large archives: an entry of about 300 MB stored raw, one of 256 MB
# compressed in 4 MB blocks, and an archive of 3,000 small files in 30
# folders, install correctly. The engine's peak memory (VmHWM of its Wine
# process) is measured and printed for each, with the payload size for
# comparison. The archive is read from the file block by block and large
# entries are streamed, so the peak does not grow with the payload: it stays
# below two blocks, the 16 MB read or decoded ahead, and 64 MB (the Wine
# process itself and the engine's own working set).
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

# assert_peak_below WHAT SETUP BLOCK_BYTES - the measured peak stays below
# 2 blocks + 16 MB + 64 MB, whatever the installer's size.
assert_peak_below() {
  local what=$1 setup=$2 block=$3 payload_kb limit_kb
  payload_kb=$(($(stat -c %s "$setup") / 1024))
  limit_kb=$((2 * block / 1024 + 16384 + 65536))
  echo "$what: payload ${payload_kb} KB, engine peak memory ${PEAK_KB} KB, bound ${limit_kb} KB"
  assert_success "$what: peak memory ${PEAK_KB} KB below ${limit_kb} KB" test "$PEAK_KB" -gt 0 -a "$PEAK_KB" -lt "$limit_kb"
}

# --- one large entry, stored raw ----------------------------------------------------
head -c 314572800 /dev/urandom >"$work/big.bin"
build_setup "$work/big.toml" "$work/big.exe"
run_measured "$work/big.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the large-entry installation"
assert_success "the large entry is installed intact" cmp -s "$work/big.bin" "$c/LargeEntryTest/big.bin"
assert_eq "" "$(failure_lines "$(install_log "$c/LargeEntryTest")")" "no failure summary for the large entry"
assert_peak_below "large raw entry" "$work/big.exe" 8388608
rm -f "$work/big.bin" "$work/big.exe" "$c/LargeEntryTest/big.bin"

# --- one large entry, compressed in 4 MB blocks --------------------------------------
# Highly compressible text keeps the build and the decoding quick.
yes 'a line of a large and highly compressible entry, installed block by block' | head -c 268435456 >"$work/bigz.bin"
build_setup "$work/bigz.toml" "$work/bigz.exe"
run_measured "$work/bigz.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the compressed large-entry installation"
assert_success "the compressed large entry is installed intact" cmp -s "$work/bigz.bin" "$c/LargeCompressedTest/bigz.bin"
assert_eq "" "$(failure_lines "$(install_log "$c/LargeCompressedTest")")" "no failure summary for the compressed large entry"
assert_peak_below "large compressed entry" "$work/bigz.exe" 4194304
rm -f "$work/bigz.bin" "$work/bigz.exe" "$c/LargeCompressedTest/bigz.bin"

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
