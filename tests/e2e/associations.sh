#!/usr/bin/env bash
# File associations: a new file type with its icon and verb, an extension
# that belongs to another program (its owner kept in the backup value), the
# empty label joining a registered file type or failing, the "!" label.
# Then the uninstaller: the other program owns its extension again, what the
# product registered is gone, the file types it joined keep only their own
# verbs, the shell is told, and the registry is as it was before.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/uninstall.bash"
require_installer
require_uninstaller

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/associations
target=$(drive_c)/AssociationTest
backup='Association Test Backup'

# What is registered before the installation.
{
  printf 'REGEDIT4\r\n\r\n'
  printf '[HKEY_CLASSES_ROOT\\.brtb]\r\n@="Other.Owner"\r\n\r\n'
  printf '[HKEY_CLASSES_ROOT\\Other.Owner\\shell\\open\\command]\r\n@="other.exe \\"%%1\\""\r\n\r\n'
  printf '[HKEY_CLASSES_ROOT\\.brtc]\r\n@="Existing.Type"\r\n\r\n'
  printf '[HKEY_CLASSES_ROOT\\Existing.Type\\shell\\open\\command]\r\n@="notepad.exe \\"%%1\\""\r\n\r\n'
  printf '[HKEY_CLASSES_ROOT\\.brte]\r\n\r\n'
  printf '[HKEY_CLASSES_ROOT\\.brtg]\r\n@="Owner.G"\r\n\r\n'
} >"$work/before.reg"
assert_success "register the earlier file types" wine regedit /s "$(win_path "$work/before.reg")"
snapshot "$work/before"

build_setup "$fixture/brisolt.toml" "$work/setup.exe"
run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code"
summary=$(failure_lines "$(install_log "$target")")

get() { regcheck get "HKCR\\$1" "$2"; }
sz() { printf 'REG_SZ\t%s' "$1"; }

# A new extension.
assert_eq "$(sz Brisolt.TestA)" "$(get .brta @)" "new extension points to its file type"
assert_eq "$(sz 'Brisolt test document')" "$(get Brisolt.TestA @)" "description"
assert_eq "$(sz 'C:\\AssociationTest\\viewer.exe,0')" "$(get 'Brisolt.TestA\DefaultIcon' @)" "icon"
assert_eq "$(sz open)" "$(get 'Brisolt.TestA\shell' @)" "default verb"
assert_eq "$(sz '&Open')" "$(get 'Brisolt.TestA\shell\open' @)" "verb text"
assert_eq "$(sz '"C:\\AssociationTest\\viewer.exe" "%1"')" "$(get 'Brisolt.TestA\shell\open\command' @)" "command"
assert_success "no backup for a new extension" bash -c "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' get 'HKCR\\.brta' '$backup'"

# An extension owned by another program.
assert_eq "$(sz Brisolt.TestB)" "$(get .brtb @)" "the extension now points to the new file type"
assert_eq "$(sz Other.Owner)" "$(get .brtb "$backup")" "the earlier owner is kept in the backup"

# Empty labels.
assert_eq "$(sz Existing.Type)" "$(get .brtc @)" "the empty label leaves the extension alone"
assert_eq "$(sz '"C:\\AssociationTest\\viewer.exe" /view "%1"')" "$(get 'Existing.Type\shell\brisoltview\command' @)" \
  "the empty label adds its verb to the registered file type"
assert_eq "$(sz 'notepad.exe "%1"')" "$(get 'Existing.Type\shell\open\command' @)" "the other verbs stay"
assert_log_has "$summary" 'Association failed/key inaccessible:  ".brtd".' "empty label without an extension key"
assert_success "the missing extension key is not created" bash -c "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' exists 'HKCR\\.brtd'"
assert_log_has "$summary" 'Association failed/no label:  ".brte".' "empty label with an empty extension"

# "!" labels.
assert_eq "$(sz Brisolt.TestF)" "$(get .brtf @)" "the ! label registers its own file type when there is none"
assert_eq "$(sz '"C:\\AssociationTest\\viewer.exe" "%1"')" "$(get 'Brisolt.TestF\shell\open\command' @)" "its command"
assert_eq "$(sz Owner.G)" "$(get .brtg @)" "the ! label keeps a registered file type"
assert_eq "$(sz '"C:\\AssociationTest\\viewer.exe" /g "%1"')" "$(get 'Owner.G\shell\brisoltview\command' @)" \
  "and adds its verb there"
assert_success "the ! label's own file type is not made" bash -c "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' exists 'HKCR\\Brisolt.TestG'"

# --- uninstallation ---------------------------------------------------------------
# Wine has no shell view to watch the notification; its trace of the shell
# calls shows the uninstaller's association change (SHCNE_ASSOCCHANGED).
WINEDEBUG=trace+shell uninstall_product "Association Test" "$target" 2>"$work/trace.txt"
assert_eq 0 "$EXIT_CODE" "the uninstallation succeeds"
assert_success "the shell is told that associations changed" grep -q 'SHChangeNotify (0x08000000' "$work/trace.txt"
gone() { ! regcheck exists "HKCR\\$1" >/dev/null 2>&1; }
assert_eq "$(sz Other.Owner)" "$(get .brtb @)" "the other program owns its extension again"
assert_success "the backup value is gone" bash -c "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' get 'HKCR\\.brtb' '$backup'"
for k in .brta Brisolt.TestA Brisolt.TestB .brtf Brisolt.TestF 'Existing.Type\shell\brisoltview' 'Owner.G'; do
  assert_success "$k is gone" gone "$k"
done
assert_eq "$(sz 'notepad.exe "%1"')" "$(get 'Existing.Type\shell\open\command' @)" "the joined file type keeps its own verb"
assert_eq "$(sz Owner.G)" "$(get .brtg @)" "the extension whose file type was joined stays"
snapshot "$work/after"
compare_snapshots "$work/before" "$work/after" '^$'
e2e_finish
