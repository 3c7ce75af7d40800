#!/usr/bin/env bash
# The destination page's refusals as a person meets them: each refused
# path shows its message and the page again. Program Files itself, a missing
# drive, "C:" alone, a second double backslash, a read-only drive (a tmpfs
# mounted read-only as drive S:, refused when the folder cannot be created
# there) and a drive with too little space (a 1 MB
# tmpfs as drive R:), where Cancel asks again and OK goes on.
. "$BRISOLT_LIB"

builder=$BRISOLT_BIN_DIR/brisolt-build
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"

work=$(mktemp -d)
small=$(mktemp -d)
readonly_dir=$(mktemp -d)
mounts=()
cleanup() {
  rm -f "$WINEPREFIX/dosdevices/r:" "$WINEPREFIX/dosdevices/s:"
  local m
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  rmdir "$small" "$readonly_dir" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

head -c 2500000 /dev/urandom >"$work/big.bin"
cat >"$work/project.toml" <<'TOML'
[product]
name = "Place Tool"
default_dir = 'C:\Place Tool'

[options]
no_greeting = true

[[file]]
source = "big.bin"
TOML
setup=$work/setup.exe
assert_success "build the installer" "$builder" build "$work/project.toml" --engine "$BRISOLT_ENGINE" -o "$setup"

page=(uidriver wait --class "#32770" --caption "Choose the destination folder" --timeout 30)
# refused PATH - types PATH, presses Next and reads the refusal into BOX_TEXT.
refused() {
  "${page[@]}" --set-text 1015 "$1" --press 1001 --wait-gone >/dev/null
  box_answer "Error" 1
}

BRISOLT_ENGINE=$setup start_engine
if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then program_files='C:\Program Files (x86)'; else program_files='C:\Program Files'; fi
refused "$program_files\\"
assert_eq "$(escape_text "Place Tool cannot be installed directly in $program_files. Please choose a folder inside it.")" \
  "$BOX_TEXT" "the Program Files folder itself is refused with message 18 (trailing backslash or not)"
refused 'Q:\Place Tool'
assert_eq "Drive Q: does not exist. Please choose another destination." "$BOX_TEXT" "a missing drive: message 16"
refused 'C:'
assert_contains "$BOX_TEXT" 'The destination folder is not valid.' '"C:" alone is not absolute: message 14'
refused 'C:\Place\\Tool'
assert_contains "$BOX_TEXT" 'The destination folder is not valid.' "a second double backslash: message 14"

if mount -t tmpfs -o size=1m,ro tmpfs "$readonly_dir" 2>/dev/null; then
  mounts+=("$readonly_dir")
  ln -sfn "$readonly_dir" "$WINEPREFIX/dosdevices/s:"
  # Wine does not report a read-only mount as a read-only volume, so the
  # drive passes the volume test; the space question comes (the tmpfs is
  # small), and after OK the folder cannot be created: message 25, and the
  # page again.
  "${page[@]}" --set-text 1015 'S:\Place Tool' --press 1001 --wait-gone >/dev/null
  box_answer "Please confirm" 1
  box_answer "Error" 1
  assert_contains "$BOX_TEXT" 'The folder cannot be created:\r\nS:\\Place Tool' \
    "a read-only drive is refused when the folder cannot be made there (message 25)"
fi
if mount -t tmpfs -o size=1m tmpfs "$small" 2>/dev/null; then
  mounts+=("$small")
  ln -sfn "$small" "$WINEPREFIX/dosdevices/r:"
  "${page[@]}" --set-text 1015 'R:\Place Tool' --press 1001 --wait-gone >/dev/null
  box_answer "Please confirm" 2
  assert_contains "$BOX_TEXT" "but drive R: has only 1.00 MB free." "too little space asks with message 19, the letter and the free space"
  assert_contains "$BOX_TEXT" "The destination needs 2." "message 19 names the space required"
  # Cancel shows the page again; OK goes on with the installation.
  "${page[@]}" --press 1001 --wait-gone >/dev/null
  box_answer "Please confirm" 1
  box_answer "Installation problems" 7
  assert_contains "$BOX_TEXT" "The installation ended with problems" "the full drive ends the run with its problems"
else
  "${page[@]}" --press 1003 --wait-gone >/dev/null
  box_answer "Place Tool Setup" 1
fi
wait_exit "$BG_PID" 60
assert_eq 1 "$EXIT_CODE" "the run ends with exit code 1"

e2e_finish
