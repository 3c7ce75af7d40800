#!/usr/bin/env bash
# The whole-archive check runs on a thread of its own from the start of the
# run, and the installation waits for its result before the first entry is
# written. An installer of several range-coded blocks installs intact;
# damage in its last block (the blocks in front decoded, kept and sound)
# stops the run with the corrupt box before anything is written; and damage
# found on the main thread while the check may still run (the image
# checksum) ends the run with its own box and exit code.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer
patch=$BRISOLT_SOURCE_DIR/tests/e2e/lib/payload_patch.py

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$(drive_c)
mkdir -p "$work/p"
python3 - "$work/p" <<'PY'
import sys
for i in range(1, 4):
    rows = ["row %d of file %d: %08x\r\n" % (n, i, n * 2654435761 % 2**32) for n in range(16000)]
    open("%s/f%d.txt" % (sys.argv[1], i), "w", newline="").write("".join(rows))
PY
cat >"$work/p/brisolt.toml" <<'TOML'
[product]
name = "Early Check Test"
version = "1.0"
default_dir = "C:\\EarlyCheck"

[options]
progress_dialog = false
ask_before_restart = true
always_log = true

[[file]]
source = "f1.txt"
[[file]]
source = "f2.txt"
[[file]]
source = "f3.txt"
TOML
good=$work/good.exe
assert_success "build an installer of range-coded blocks" \
  "$builder" build "$work/p/brisolt.toml" --engine "$BRISOLT_ENGINE" --level max --block-size 262144 -o "$good"

rm -rf "$c/EarlyCheck"
run_setup_auto "$good"
assert_eq 1 "$EXIT_CODE" "the installer of range-coded blocks installs"
for i in 1 2 3; do assert_success "f$i.txt arrives intact" cmp -s "$work/p/f$i.txt" "$c/EarlyCheck/f$i.txt"; done
assert_contains "$(install_log "$c/EarlyCheck")" "Installation complete" "and completes"

# corrupt_run SETUP - runs SETUP with /a, answers its box: BOX_TEXT, EXIT_CODE.
corrupt_run() {
  BRISOLT_ENGINE=$1 start_engine /a
  local until=$((SECONDS + 40))
  BOX_TEXT=""
  while kill -0 "$BG_PID" 2>/dev/null && [ $SECONDS -lt $until ]; do
    BOX_CAPTION="" BOX_TEXT=""
    box_answer "" 1 5 2>/dev/null || true
    [ -n "$BOX_CAPTION$BOX_TEXT" ] && break
  done
  wait_exit "$BG_PID" 30
}

# Without the digest record only the block and archive checksums guard the
# stored bytes, and the patch sets both to match: the damage shows when the
# last block is decoded or its records are read.
python3 "$patch" "$good" "$work/bad.exe" strip-digest || assert_eq ok "patch failed" "strip-digest"
python3 "$patch" "$work/bad.exe" "$work/bad.exe" last-block || assert_eq ok "patch failed" "last-block"
rm -rf "$c/EarlyCheck"
corrupt_run "$work/bad.exe"
assert_contains "$BOX_TEXT" "Error code: " "damage in the last block shows the corrupt box"
assert_eq 1 "$EXIT_CODE" "exit code after damage in the last block"
assert_success "no entry is written before the damage is found" test ! -e "$c/EarlyCheck/f1.txt"

# A bit of the image's header padding: the image checksum fails on the main
# thread right after the check has started.
python3 - "$good" "$work/image.exe" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
pe = struct.unpack_from("<I", data, 60)[0]
headers = struct.unpack_from("<I", data, pe + 24 + 60)[0]
data[headers - 1] ^= 0x01
open(sys.argv[2], "wb").write(data)
PY
rm -rf "$c/EarlyCheck"
corrupt_run "$work/image.exe"
assert_contains "$BOX_TEXT" "Error code: 40" "a damaged image shows its code while the check runs"
assert_eq 1 "$EXIT_CODE" "exit code after the damaged image"
assert_success "nothing is written for the damaged image" test ! -e "$c/EarlyCheck/f1.txt"
e2e_finish
