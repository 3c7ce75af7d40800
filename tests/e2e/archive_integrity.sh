#!/usr/bin/env bash
# Damage is found before the first entry is written. The installer carries
# CRC-32C digests (header with its tables, archive, every entry), so damage
# that passes every additive checksum (two swapped 4 KB pieces, two edits
# that cancel out) stops the run with its code instead of installing a
# corrupt file; a flipped bit in EntrySizes stops it before the first entry
# instead of after five. A payload without the digest record (as older
# builders wrote it) still installs, and its damage is still found by the
# whole-archive walk before anything is written; so are stored names that
# would leave the destination or open a device (code 115).
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer
doctor=$BRISOLT_BIN_DIR/test/payload_doctor
[ -x "$doctor" ] || e2e_skip "payload_doctor is not built"
patch=$BRISOLT_SOURCE_DIR/tests/e2e/lib/payload_patch.py

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$(drive_c)
mkdir -p "$work/p"
for i in 1 2 3 4 5 6; do printf 'entry %d of the integrity test\n' "$i" >"$work/p/f$i.txt"; done
# Four 4 KB pieces: random, zeros, random, zeros. The random ones begin and
# end with zero bytes, so swapping them leaves every word sum unchanged
# whatever the alignment of a checksum's words.
python3 - "$work/p/pieces.bin" <<'PY'
import os, sys
def piece():
    body = bytearray(os.urandom(4088))
    body[96], body[196] = 0x10, 0x20  # offsets 100 and 200 of the first piece
    return b"\0" * 4 + bytes(body) + b"\0" * 4
open(sys.argv[1], "wb").write(piece() + b"\0" * 4096 + piece() + b"\0" * 4096)
PY
# The patch finds the data by its first 16 bytes (4 zeros and 12 random ones).
export PATCH_MARK=$(head -c 16 "$work/p/pieces.bin" | od -An -tx1 | tr -d ' \n')
cat >"$work/p/brisolt.toml" <<'TOML'
[product]
name = "Integrity Test"
version = "1.0"
default_dir = "C:\\IntTest"

[options]
no_window = true
ask_before_restart = true
always_log = true
compress = false

[[file]]
source = "f1.txt"
[[file]]
source = "f2.txt"
[[file]]
source = "f3.txt"
[[file]]
source = "f4.txt"
[[file]]
source = "f5.txt"
[[file]]
source = "f6.txt"
[[file]]
source = "pieces.bin"
TOML
good=$work/good.exe
build_setup "$work/p/brisolt.toml" "$good"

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

# edit | code ("" for any corrupt code) ; edits after "strip-digest+" apply to a payload without digests
cases=(
  size-bit=5 117
  swap 118
  edits 118
  digest-byte 116
  strip-digest+size-bit=5 ""
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  edit=${cases[i]} code=${cases[i + 1]}
  bad=$work/bad.exe
  cp "$good" "$bad"
  IFS=+ read -ra steps <<<"$edit"
  for step in "${steps[@]}"; do python3 "$patch" "$bad" "$bad" "$step" || assert_eq ok "patch failed" "patch $step"; done
  rm -rf "$c/IntTest"
  corrupt_run "$bad"
  assert_contains "$BOX_TEXT" "Error code: $code" "the corrupt box for $edit"
  assert_eq 1 "$EXIT_CODE" "exit code for $edit"
  assert_success "no entry is written for $edit" test ! -e "$c/IntTest/f1.txt" -a ! -e "$c/IntTest/pieces.bin"
done

# --- a payload without digests still installs ---------------------------------------------
python3 "$patch" "$good" "$work/old.exe" strip-digest
rm -rf "$c/IntTest"
run_setup_auto "$work/old.exe"
assert_eq 1 "$EXIT_CODE" "a payload without digests installs"
assert_success "its data arrives" cmp -s "$work/p/pieces.bin" "$c/IntTest/pieces.bin"
assert_contains "$(install_log "$c/IntTest")" "Installation complete" "and completes"

# --- stored names, refused before the first entry is written --------------------------------
names=(
  '..\..\escape1.txt'
  '\windows\escape2.txt'
  '..\..\..\..\windows\system32\planted.dll'
  'a\..\..\escape3.txt'
  'C:\escape4.txt'
  '\\server\share\x.txt'
  'notes:2024.txt'
  'COM1.txt'
  'NUL.txt'
  'sub\aux.log'
  'trailing.'
)
for name in "${names[@]}"; do
  "$doctor" "$good" "$work/name.exe" "last-name=$name" || { assert_eq ok "doctor failed" "derive $name"; continue; }
  rm -rf "$c/IntTest"
  corrupt_run "$work/name.exe"
  assert_contains "$BOX_TEXT" "Error code: 115" "the stored name $name is refused"
  assert_success "nothing is written for $name" test ! -e "$c/IntTest/f1.txt"
done
assert_success "nothing escaped the destination" test ! -e "$c/escape1.txt" -a ! -e "$c/windows/escape2.txt" \
  -a ! -e "$c/windows/system32/planted.dll" -a ! -e "$c/escape3.txt" -a ! -e "$c/escape4.txt"
e2e_finish
