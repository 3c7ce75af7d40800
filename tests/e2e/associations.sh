#!/usr/bin/env bash
# File associations: a new file type with its icon and verb, an extension
# that belongs to another program (its owner kept in the backup value), the
# empty label joining a registered file type or failing, the "!" label.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/associations
target=$(drive_c)/AssociationTest
backup='Association Test Backup'

# What is registered before the installation.
{
  printf 'REGEDIT4\r\n\r\n'
  printf '[HKEY_CLASSES_ROOT\\.brtb]\r\n@="Other.Program"\r\n\r\n'
  printf '[HKEY_CLASSES_ROOT\\.brtc]\r\n@="Existing.Type"\r\n\r\n'
  printf '[HKEY_CLASSES_ROOT\\Existing.Type\\shell\\open\\command]\r\n@="notepad.exe \\"%%1\\""\r\n\r\n'
  printf '[HKEY_CLASSES_ROOT\\.brte]\r\n\r\n'
  printf '[HKEY_CLASSES_ROOT\\.brtg]\r\n@="Owner.G"\r\n\r\n'
} >"$work/before.reg"
assert_success "register the earlier file types" wine regedit /s "$(win_path "$work/before.reg")"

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
assert_eq "$(sz Other.Program)" "$(get .brtb "$backup")" "the earlier owner is kept in the backup"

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
e2e_finish
