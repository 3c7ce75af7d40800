#!/usr/bin/env bash
# A 64-bit product on 64-bit Windows: its file in the 64-bit system folder
# (not the 32-bit one the engine would see with redirection on) is installed
# and removed again, and the entry says Bitness 1.
# prefixes: win64
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/uninstall.bash"
require_installer
require_uninstaller

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build_setup "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/uninstall/product64.toml" "$work/setup.exe"
system64=$(drive_c)/windows/system32
system32=$(drive_c)/windows/syswow64

run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "the 64-bit product installs"
assert_success "its file is in the 64-bit system folder" test -f "$system64/brisolt-rt64.txt"
assert_success "not in the 32-bit one" test ! -e "$system32/brisolt-rt64.txt"
assert_eq "$(printf 'REG_DWORD\t0x00000001')" "$(regcheck get "$(uninstall_key RoundTrip64)" Bitness)" "the entry says 64-bit"

run_uninstaller "$work/setup.exe" '/a /u:"RoundTrip64"'
assert_eq 0 "$EXIT_CODE" "the 64-bit product uninstalls"
assert_success "the file in the 64-bit system folder is gone" test ! -e "$system64/brisolt-rt64.txt"
wait_gone "$(drive_c)/RoundTrip64" 30
assert_success "the install folder is gone" test ! -e "$(drive_c)/RoundTrip64"
e2e_finish
