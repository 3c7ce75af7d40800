#!/usr/bin/env bash
# The Wine Desk example end to end: staged from Wine's own programs, built,
# installed; its shortcuts, file type, settings and PATH entry are in place,
# and opening a .wdnote file the way a double-click does ("wine start")
# opens it in the product's Notepad. Uninstalling it leaves the prefix as it
# was, but for the setting the product keeps for a later installation.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/uninstall.bash"
require_installer
require_uninstaller
private_desktop
[ -f /usr/lib/i386-linux-gnu/wine/i386-windows/notepad.exe ] || e2e_skip "Wine's 32-bit programs are not installed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
assert_success "stage and build the example" bash "$BRISOLT_SOURCE_DIR/examples/wine-desk/stage.sh" "$work/desk" \
  "$builder" "$BRISOLT_ENGINE"
snapshot "$work/before"
run_setup_auto "$work/desk/wine-desk-setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code"
target=$(find "$(drive_c)" -maxdepth 2 -type d -name 'Wine Desk' | head -n 1)
folder=$(win_path "$target")
assert_success "Notepad is installed" test -f "$target/notepad.exe"
assert_eq "" "$(failure_lines "$(install_log "$target")")" "no failures"

link() { wine "$BRISOLT_WIN_BIN_DIR/linkcheck.exe" "$(win_path "$1")" | tr -d '\r' | head -n 1; }
programs=$(find "$(drive_c)/users" -ipath '*Start Menu/Programs/Wine Desk' -type d | head -n 1)
desktop=$(unix_path "$(wine cmd /c echo '%USERPROFILE%' | tr -d '\r')")/Desktop
assert_eq "$(printf 'target\t%s\\notepad.exe' "$folder")" "$(link "$programs/Wine Desk Notepad.LNK")" "Start-menu Notepad"
assert_eq "$(printf 'target\t%s\\winemine.exe' "$folder")" "$(link "$programs/Games/Minesweeper.LNK")" "Start-menu game"
assert_eq "$(printf 'target\t%s\\README.txt' "$folder")" "$(link "$programs/Read me.LNK")" "Start-menu readme"
assert_eq "$(printf 'target\t%s\\notepad.exe' "$folder")" "$(link "$desktop/Wine Desk Notepad.LNK")" "desktop Notepad"

assert_eq "$(printf 'REG_SZ\tWineDesk.Note')" "$(regcheck get 'HKCR\.wdnote' @)" "the file type of .wdnote"
assert_eq "$(printf 'REG_SZ\t"%s\\\\notepad.exe" "%%1"' "${folder//\\/\\\\}")" \
  "$(regcheck get 'HKCR\WineDesk.Note\shell\open\command' @)" "its open command"
assert_eq "$(printf 'REG_DWORD\t0x00000280')" \
  "$(regcheck get 'HKLM\Software\Brisolt Examples\Wine Desk\Settings' WindowWidth)" "a setting"
assert_contains "$(regcheck raw 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' Path)" \
  ";$folder" "the folder is on the system PATH"

# A double-click on a note: the shell looks up the file type and runs its
# command.
wine start "$folder\\samples\\welcome.wdnote" >/dev/null 2>&1 &
caption=$(uidriver wait --class Notepad --timeout 60 --caption-text 2>/dev/null | tr -d '\r')
assert_contains "$caption" "welcome.wdnote" "opening a note shows it in Notepad"
sleep 1
screenshot wdnote-opened
uidriver wait --class Notepad --timeout 5 --close --wait-gone >/dev/null 2>&1 || true

uninstall_product "Wine Desk" "$target"
assert_eq 0 "$EXIT_CODE" "the uninstallation succeeds"
wait_gone "$target" 30
assert_success "the installation folder is gone" test ! -e "$target"
assert_eq "$(printf 'REG_SZ\t%s\\\\samples\\\\welcome.wdnote' "${folder//\\/\\\\}")" \
  "$(regcheck get 'HKCU\Software\Brisolt Examples\Wine Desk' LastNote)" "the setting kept at uninstallation stays"
snapshot "$work/after"
# What stays: that setting, and Notepad's own settings from its run.
compare_snapshots "$work/before" "$work/after" 'HKEY_CURRENT_USER\\Software\\(Brisolt Examples|Microsoft\\Notepad)'
e2e_finish
