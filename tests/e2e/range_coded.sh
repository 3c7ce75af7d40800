#!/usr/bin/env bash
# The maximal level under the 32-bit engine: a product of real DLLs in
# range-coded blocks of 256 KB, decoded ahead of the writes on worker
# threads, installs byte for byte, random data among them.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/range_coded/brisolt.toml" "$work/"
mkdir -p "$work/bin"
dlls=/usr/lib/i386-linux-gnu/wine/i386-windows
for name in comctl32 cryptui msxml3 riched20 shdocvw wininet; do
  [ -f "$dlls/$name.dll" ] && cp "$dlls/$name.dll" "$work/bin/"
done
[ -n "$(ls "$work/bin")" ] || e2e_skip "no wine32 DLLs to pack"
head -c 300000 /dev/urandom >"$work/bin/random.bin"
build_setup "$work/brisolt.toml" "$work/setup.exe"

inspect=$("$builder" inspect "$work/setup.exe" 2>&1)
blocks=$(grep -o 'Blocks: [0-9]* range-coded, [0-9]* bit-stream' <<<"$inspect")
ranged=$(awk '{print $2}' <<<"$blocks")
assert_eq "yes" "$([ "${ranged:-0}" -gt 10 ] && echo yes)" "the blocks are range-coded ($blocks)"

run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the installation"
c=$(drive_c)
assert_success "every file is installed byte for byte" diff -r "$work/bin" "$c/RangeCodedTest/bin"
assert_eq "" "$(failure_lines "$(install_log "$c/RangeCodedTest")")" "no failure summary"
e2e_finish
