#!/usr/bin/env bash
# Registry entries: values of every type with their exact bytes, the
# product's own key, values below every user's hive, a row that only the
# uninstaller acts on, and the [Registry2] rows kept for the uninstaller.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/registry
target=$(drive_c)/RegistryTest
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
assert_eq "$(printf 'REG_SZ\tblue')" "$(regcheck get 'HKCU\Software\Brisolt Tests\Per User' Colour)" "value in the user's hive"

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
fi
e2e_finish
