#!/usr/bin/env bash
# Registry entries: values of every type with their exact bytes, the
# product's own key, values below every user's hive, a row that only the
# uninstaller acts on, and the [Registry2] rows kept for the uninstaller.
# Then the uninstaller: it removes what the product wrote (and the value
# that only the uninstaller acts on, written by the program meanwhile),
# keeps the keep_at_uninstall value, removes the keys its key rows name once
# they are empty, and leaves the rest of the registry as it was.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/uninstall.bash"
require_installer
require_uninstaller

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/registry
target=$(drive_c)/RegistryTest
# reg_add32 KEY NAME DATA - a text value in the engine's (32-bit) view.
reg_add32() {
  wine reg add "$1" /v "$2" /d "$3" /f /reg:32 >/dev/null 2>&1 || wine reg add "$1" /v "$2" /d "$3" /f >/dev/null 2>&1
}
# Another program's key next to the product's keys.
assert_success "another program's key" reg_add32 'HKLM\Software\Brisolt Tests\Neighbour' Owner 'someone else'
snapshot "$work/before"
build_setup "$fixture/brisolt.toml" "$work/setup.exe"
run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code"
assert_eq "" "$(failure_lines "$(install_log "$target")")" "no failures"

key='HKLM\Software\Brisolt Tests\Values'
assert_success "the key-only row creates its key" regcheck exists 'HKLM\Software\Brisolt Tests\Empty Key'
assert_success "the product key exists" regcheck exists 'HKLM\Software\Brisolt Tests\Registry Test'
while IFS='|' read -r name expected; do
  assert_eq "$expected" "$(regcheck get "$key" "$name")" "value $name"
done <<'LIST'
Path|REG_SZ	C:\\RegistryTest
@|REG_SZ	default, "quoted"
Expand|REG_EXPAND_SZ	%SystemRoot%\\acme
Binary|REG_BINARY	01 ff 10
Dword|REG_DWORD	0xFFFFFFFE
Qword|REG_QWORD	0xFFFFFFFFFFFFFFFF
Multi|REG_MULTI_SZ	one\0two
LIST
# The bytes as stored: texts in UTF-16 with their terminator, a list with
# the empty item that ends it.
utf16() { printf "$1" | iconv -f utf-8 -t utf-16le | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
assert_eq "$(printf 'REG_SZ\t%s' "$(utf16 'C:\\RegistryTest\0')")" "$(regcheck bytes "$key" Path)" "bytes of the text"
assert_eq "$(printf 'REG_MULTI_SZ\t%s' "$(utf16 'one\0two\0\0')")" "$(regcheck bytes "$key" Multi)" "bytes of the list"
assert_eq "$(printf 'REG_BINARY\t01 ff 10')" "$(regcheck bytes "$key" Binary)" "bytes of the binary value"
assert_success "the uninstaller-only row writes nothing" bash -c "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' get '$key' Later"

# Every user's hive gets the per-user value, the current user's too.
perUser='Software\Brisolt Tests\Per User'
for hive in HKCU 'HKU\.Default'; do
  assert_eq "$(printf 'REG_SZ\tblue')" "$(regcheck get "$hive\\$perUser" Colour)" "value in the hive $hive"
done

# --- uninstallation ---------------------------------------------------------------
# The program writes the value that only the uninstaller's row names.
reg_add32 "$key" Later 'written by the program'
uninstall_product "Registry Test" "$target"
assert_eq 0 "$EXIT_CODE" "the uninstallation succeeds"
gone() { ! regcheck exists "$1" >/dev/null 2>&1; }
assert_success "the values and their key are gone" gone "$key"
assert_success "the key-only row's key is gone" gone 'HKLM\Software\Brisolt Tests\Empty Key'
assert_success "the product key is gone" gone 'HKLM\Software\Brisolt Tests\Registry Test'
assert_success "the product key is gone from the user's hive" gone 'HKCU\Software\Brisolt Tests\Registry Test'
assert_eq "$(printf 'REG_SZ\tsomeone else')" "$(regcheck get 'HKLM\Software\Brisolt Tests\Neighbour' Owner)" \
  "the other program's key stays, and with it the parent"
for hive in HKCU 'HKU\.Default'; do
  assert_eq "$(printf 'Colour\tREG_SZ\tblue')" "$(regcheck values "$hive\\$perUser")" \
    "in $hive the kept value stays, the other per-user value is gone"
done
snapshot "$work/after"
# Left behind on purpose: the kept per-user value with its keys.
compare_snapshots "$work/before" "$work/after" 'HKEY_CURRENT_USER\\Software\\Brisolt Tests\]|\\Per User\]'

# A 64-bit product writes into the 64-bit view of the registry.
if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then
  sed -e 's/^name = "Registry Test"/name = "Registry Test 64"\nbitness = "64"/' \
    -e 's/C:\\\\RegistryTest/C:\\\\RegistryTest64/' \
    -e 's/Brisolt Tests\\\\Values/Brisolt Tests\\\\Values64/' "$fixture/brisolt.toml" >"$work/brisolt.toml"
  cp "$fixture/readme.txt" "$work/"
  build_setup "$work/brisolt.toml" "$work/setup64.exe"
  run_setup_auto "$work/setup64.exe"
  assert_eq 1 "$EXIT_CODE" "exit code of the 64-bit product"
  key64='HKLM\Software\Brisolt Tests\Values64'
  assert_eq "$(printf 'REG_SZ\tC:\\\\RegistryTest64')" "$(regcheck --view 64 get "$key64" Path)" "the 64-bit view holds the value"
  assert_success "the 32-bit view does not" bash -c "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' --view 32 exists '$key64'"
  uninstall_product "Registry Test 64" "$(drive_c)/RegistryTest64"
  assert_eq 0 "$EXIT_CODE" "the 64-bit product uninstalls"
  assert_success "its values are gone from the 64-bit view" bash -c "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' --view 64 exists '$key64'"
  snapshot "$work/after64"
  compare_snapshots "$work/after" "$work/after64" 'HKEY_CURRENT_USER\\Software\\Brisolt Tests\]|\\Per User\]'
fi
e2e_finish
