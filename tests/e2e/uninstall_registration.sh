#!/usr/bin/env bash
# The registration's own records: the written uninstaller carries the
# product's icon, the restart marker "reboot.dat" waits for its deletion at
# the next start, the install folder goes into the value named for older
# products, and an uninstaller that is in use during a reinstallation is
# replaced at the next start. A window-closing record that asks keeps asking
# while its window is open: Cancel cancels the uninstallation (exit code 1,
# nothing removed), Retry after the window is closed goes on.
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
cp -r "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/uninstall" "$work/project"
# A 16 x 16 icon of one red: directory, one entry, the image (header, pixels, mask).
python3 - "$work/project/red.ico" <<'PY'
import struct, sys
pixels = bytes([0, 0, 255, 255]) * 256
image = struct.pack('<IiiHHIIiiII', 40, 16, 32, 1, 32, 0, len(pixels) + 64, 0, 0, 0, 0) + pixels + bytes(64)
entry = struct.pack('<BBBBHHII', 16, 16, 0, 0, 1, 32, len(image), 22)
open(sys.argv[1], 'wb').write(struct.pack('<HHH', 0, 1, 1) + entry + image)
PY
build_setup "$work/project/registration.toml" "$work/setup.exe"
target=$(drive_c)/RegTest
wine "$BRISOLT_WIN_BIN_DIR/pendingops.exe" clear >/dev/null 2>&1

run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "the installation completes"
assert_success "the uninstaller holds the product's icon" python3 - "$work/project/red.ico" "$target/Uninstall/Uninstall.exe" <<'PY'
import sys
icon = open(sys.argv[1], 'rb').read()
sys.exit(0 if icon[22:] in open(sys.argv[2], 'rb').read() else 1)
PY
assert_log_lacks "$(install_log "$target")" "uninstaller icon" "the icon replacement reports no failure"
assert_success "the restart marker is written" test -f "$target/reboot.dat"
assert_contains "$(wine "$BRISOLT_WIN_BIN_DIR/pendingops.exe" get | tr -d '\r')" 'C:\RegTest\reboot.dat' \
  "the restart marker is deleted at the next start"
assert_eq "$(printf 'REG_SZ\tC:\\\\RegTest')" "$(regcheck get 'HKCU\Software\Brisolt Tests\RegTest' Dir)" \
  "the install folder is in the value named for older products"

# --- a reinstallation while the uninstaller is in use --------------------------------
mkfifo "$work/hold"
wine "$BRISOLT_WIN_BIN_DIR/filelocker.exe" 'C:\RegTest\Uninstall\Uninstall.exe' 200 <"$work/hold" >"$work/locker.out" 2>&1 &
locker_pid=$!
exec 3>"$work/hold"
for _ in $(seq 100); do grep -q locked "$work/locker.out" && break; sleep 0.1; done
run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "the reinstallation completes"
assert_contains "$(install_log "$target")" '"C:\RegTest\Uninstall\Uninstall.exe" was successfully registered for replacement.' \
  "the uninstaller in use is registered for replacement"
assert_contains "$BOXES" "restart" "the restart question follows"
exec 3>&-
wait "$locker_pid" 2>/dev/null
locker_pid=""
wine "$BRISOLT_WIN_BIN_DIR/pendingops.exe" clear >/dev/null 2>&1

# --- the question while Notepad is open -----------------------------------------------
wine notepad </dev/null >/dev/null 2>&1 &
notepad_pid=$!
assert_success "Notepad is running" uidriver wait --class Notepad --timeout 30
# Yes to the confirmation, Cancel at the prompt, OK to the notice.
run_uninstaller "$work/setup.exe" '/u:"RegTest"'
assert_eq 1 "$EXIT_CODE" "a cancelled uninstallation ends with exit code 1"
assert_contains "$BOXES" "Please close Notepad and then click Retry." "the prompt names the program"
assert_contains "$BOXES" "The removal of Registration Test was cancelled." "the cancel is confirmed"
assert_success "nothing was removed" test -f "$target/app.txt"
assert_success "the entry stays" regcheck exists "$(uninstall_key RegTest)"

BRISOLT_RAW_CMDLINE="\"$(win_path "$work/setup.exe")\" /u:\"RegTest\"" start_wine "$BRISOLT_WIN_BIN_DIR/runraw.exe"
uidriver wait --class "#32770" --timeout 30 --press 6 --wait-gone >/dev/null 2>&1
prompt=$(uidriver wait --class "#32770" --timeout 30 --text-of 65535 2>/dev/null)
assert_eq "Please close Notepad and then click Retry." "$prompt" "the prompt comes while Notepad is open"
uidriver wait --class Notepad --timeout 10 --close >/dev/null 2>&1
for _ in $(seq 100); do kill -0 "$notepad_pid" 2>/dev/null || break; sleep 0.1; done
uidriver wait --class "#32770" --timeout 10 --press 4 --wait-gone >/dev/null 2>&1
answer_boxes 60
assert_eq 0 "$EXIT_CODE" "Retry after Notepad is closed goes on to the end"
assert_contains "$BOXES" "Registration Test was removed from your computer." "the end is reported"
wait_gone "$target/Uninstall" 30
assert_success "the product is gone" test ! -e "$target/app.txt"
wine reg delete 'HKCU\Software\Brisolt Tests' /f >/dev/null 2>&1
e2e_finish
