#!/usr/bin/env bash
# Shortcuts read back through the shell's link interface: desktop, Start
# menu (with a Tools\Viewer subfolder), startup, another folder, a target
# taken from the arguments, a permanent one, the log; readme and licence
# files; the desktop folder with its
# Desktop.ini and icon; the root shortcut of a removable drive. The
# uninstaller removes every link and the folders it made (the Start-menu
# folder with its Tools subfolder, the desktop folder), and keeps the
# folders that hold other files.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/uninstall.bash"
require_installer
require_uninstaller
private_desktop

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/shortcuts
target=$(drive_c)/ShortcutTest
# folder_of NAME - the Unix path of a special folder of the current user.
folder_of() { unix_path "$(wine cmd /c echo "%$1%" | tr -d '\r')"; }
profile=$(folder_of USERPROFILE)
desktop=$(find "$profile/" -maxdepth 1 -iname Desktop | head -n 1)
programs=$(find "$(folder_of APPDATA)" -ipath '*Start Menu/Programs' -type d | head -n 1)
startup=$(find "$programs/" -maxdepth 1 -iname Startup | head -n 1)
snapshot "$work/before"
build_setup "$fixture/brisolt.toml" "$work/setup.exe"
run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code"
log=$(install_log "$target")
assert_eq "" "$(failure_lines "$log")" "no failures"


# link UNIX_PATH - the fields of a link file, one per line.
link() { wine "$BRISOLT_WIN_BIN_DIR/linkcheck.exe" "$(win_path "$1")" | tr -d '\r'; }
fields() { printf 'target\t%s\narguments\t%s\nworkdir\t%s\nicon\t%s\nshow\t%s\ndescription\t' "$@"; }

exe='C:\ShortcutTest\viewer.exe'
assert_eq "$(fields "$exe" --from-file 'C:\ShortcutTest\sub' "$exe,0" normal)" \
  "$(link "$desktop/Viewer.LNK")" "desktop shortcut of the archive file"
assert_eq "$(fields "$exe" --from-file 'C:\ShortcutTest\sub' "$exe,0" normal)" \
  "$(link "$programs/Shortcut Test/Viewer.LNK")" "Start-menu shortcut of the archive file"
assert_eq "$(fields "$exe" '/x "two words"' 'C:\ShortcutTest\sub' "$exe,0" maximised)" \
  "$(link "$programs/Shortcut Test/Tools/Viewer.LNK")" "the Tools\\Viewer shortcut lies in its subfolder"
assert_eq "$(fields "$exe" '' 'C:\ShortcutTest' "$exe,0" minimised)" \
  "$(link "$startup/Viewer at start.lnk")" "startup shortcut; a missing working folder becomes the installation folder"
assert_eq "$(fields 'C:\ShortcutTest\sub\keep.txt' /open 'C:\ShortcutTest' 'C:\ShortcutTest\sub\keep.txt,0' normal)" \
  "$(link "$target/links/Other.lnk")" "shortcut in another folder, its target taken from the arguments"
assert_success "the permanent shortcut is made" test -f "$target/kept/Kept.lnk"

assert_eq "$(printf 'target\tC:\\ShortcutTest\\Uninstall\\Install.LOG')" \
  "$(link "$programs/Shortcut Test/Installation log of Shortcut Test.LNK" | head -n 1)" "Start-menu shortcut to the log"

# Two readme texts become readme1.txt and readme2.txt, one licence eula.txt.
assert_eq "First readme." "$(tr -d '\r' <"$target/readme1.txt")" "first readme file"
assert_eq "Second readme." "$(tr -d '\r' <"$target/readme2.txt")" "second readme file"
assert_eq "The licence." "$(tr -d '\r' <"$target/eula.txt")" "licence file"

assert_log_has "$log" "Desktop Shortcut(Viewer) >>> C:\\users\\$(basename "$profile")\\Desktop\\Viewer.LNK" "desktop log line"
assert_log_has "$log" "Startup Shortcut(Viewer at start) >>> $(win_path "$startup")\\Viewer at start.lnk" "startup log line"
assert_log_has "$log" "Shortcut(Other) >>> C:\\ShortcutTest\\links\\Other.lnk" "other-folder log line"
assert_success "no root shortcut on a fixed disk" bash -c "! ls '$(drive_c)'/*.lnk 2>/dev/null | grep -q ."

# --- uninstallation ---------------------------------------------------------------
# The user keeps a file of their own next to the link in another folder.
printf 'mine\r\n' >"$target/links/notes.txt"
uninstall_product "Shortcut Test" "$target"
assert_eq 0 "$EXIT_CODE" "the uninstallation succeeds"
while IFS='|' read -r path what; do
  assert_success "$what" test ! -e "$path"
done <<LIST
$desktop/Viewer.LNK|the desktop link is gone
$programs/Shortcut Test|the Start-menu folder is gone with its Tools subfolder and the log link
$startup/Viewer at start.lnk|the startup link is gone
$target/links/Other.lnk|the link in another folder is gone
LIST
assert_success "the startup folder stays" test -d "$startup"
assert_success "the folder with the user's file stays" test -f "$target/links/notes.txt"
snapshot "$work/after"
# What stays: the permanent link, the user's file, their folders.
compare_snapshots "$work/before" "$work/after" '^> ShortcutTest\\([[:space:]]|kept\\|links\\)'
rm -rf "$target"

# --- the desktop folder ---------------------------------------------------------
cp -r "$fixture"/. "$work/folder"
sed -i 's/^\[options\]/[appearance]\ndesktop_folder = "Shortcut Folder"\ndesktop_folder_icon = "folder.ico"\n\n[options]/' \
  "$work/folder/brisolt.toml"
build_setup "$work/folder/brisolt.toml" "$work/folder.exe"
run_setup_auto "$work/folder.exe"
assert_eq 1 "$EXIT_CODE" "exit code with a desktop folder"
folder="$desktop/Shortcut Folder"
assert_eq "$(fields "$exe" --from-file 'C:\ShortcutTest\sub' "$exe,0" normal)" \
  "$(link "$folder/Viewer.lnk")" "desktop shortcut inside the desktop folder"
assert_success "the folder icon is written" cmp "$fixture/folder.ico" "$target/Uninstall/Desktop Icon.ico"
assert_eq "$(printf '[.ShellClassInfo]\nIconFile=C:\\ShortcutTest\\Uninstall\\Desktop Icon.ico\nIconIndex=0')" \
  "$(tr -d '\r' <"$folder/Desktop.ini")" "Desktop.ini names the icon"
# attrib prints one letter per attribute set before the path.
attributes() { wine cmd /c attrib "$(win_path "$1")" | tr -d '\r' | cut -c1-10 | tr -cd 'ASHR'; }
assert_eq ASH "$(attributes "$folder/Desktop.ini")" "Desktop.ini is hidden and system"
assert_eq S "$(attributes "$folder")" "the desktop folder is a system folder"
# This time the user keeps a file in the Start-menu folder's Tools subfolder.
printf 'mine\r\n' >"$programs/Shortcut Test/Tools/notes.txt"
uninstall_product "Shortcut Test" "$target"
assert_eq 0 "$EXIT_CODE" "the uninstallation with a desktop folder succeeds"
assert_success "the desktop folder is gone with its hidden Desktop.ini" test ! -e "$folder"
assert_eq "Tools" "$(ls "$programs/Shortcut Test")" "the Start-menu folder keeps only the subfolder with the user's file"
assert_eq "notes.txt" "$(ls "$programs/Shortcut Test/Tools")" "whose links are gone"
rm -rf "$programs/Shortcut Test"

# --- a removable drive ----------------------------------------------------------
# Drive R: is a folder that Wine reports as a removable drive. The root
# shortcut is for USB sticks: Wine's removable drives answer the storage
# query with the SCSI bus, so none is made there either.
mkdir -p "$work/stick"
ln -sfn "$work/stick" "$WINEPREFIX/dosdevices/r:"
assert_success "mark R: removable" wine reg add 'HKLM\Software\Wine\Drives' /v r: /d floppy /f
# The mount manager reads the drive types when the Wine session starts.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
# Under load the new session may answer before R: is there: wait for it.
for _ in $(seq 1 40); do
  wine cmd /c 'cd /d R:\ && echo present' 2>/dev/null | grep -q present && break
  sleep 0.5
done
# A product found installed goes into its earlier folder whatever /d says:
# no uninstall entry may be left.
for view in 32 64; do
  wine reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Shortcut Test' /f /reg:$view >/dev/null 2>&1 || true
done
run_setup_auto "$work/setup.exe" '/d:"R:\ShortcutTest"'
assert_eq 1 "$EXIT_CODE" "exit code on the removable drive"
assert_success "installed on the removable drive" test -f "$work/stick/ShortcutTest/viewer.exe"
[ -f "$work/stick/ShortcutTest/viewer.exe" ] ||
  echo "the removable-drive installation went to: $(find "$(drive_c)" -name viewer.exe -newer "$work/setup.exe" 2>/dev/null)" >&2
assert_success "no root shortcut on a removable drive of another bus" test ! -e "$work/stick/Run Viewer.lnk"
rm -f "$WINEPREFIX/dosdevices/r:"
e2e_finish
