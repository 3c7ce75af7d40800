#!/usr/bin/env bash
# prefixes: win64
# Brisolt's own packages. CPack makes the Debian package and the Windows zip
# from this build tree; the .deb unpacked into a scratch root (dpkg -x) holds
# the builder, the engine where the builder finds it and the message files,
# and its builder builds an example without being told where the engine is,
# byte for byte as the build tree's builder does. The zip's brisolt-build.exe
# does the same under Wine with the engine beside it. `cmake --install`
# places the same layout under a prefix. Last, the zip's builder makes the
# SDK installer (examples/brisolt-sdk) from the zip's own files; installed
# silently, the SDK's builder builds the example again.
. "$BRISOLT_LIB"

command -v cpack >/dev/null || e2e_skip "cpack is not installed"
command -v dpkg-deb >/dev/null || e2e_skip "dpkg is not installed"
[ -f "$BRISOLT_BUILD_DIR/CPackConfig.cmake" ] || e2e_skip "the build tree has no CPack configuration"
[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"
[ -f "$BRISOLT_BIN_DIR/brisolt-build.exe" ] || e2e_skip "brisolt-build.exe is not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1700000000
version=$(sed -n 's/.*kEngineVersion\[\] = "\([0-9.]*\)".*/\1/p' "$BRISOLT_SOURCE_DIR/installer/PayloadFormat.h")
example=$BRISOLT_SOURCE_DIR/examples/hello/brisolt.toml
"$BRISOLT_BIN_DIR/brisolt-build" build "$example" --engine "$BRISOLT_ENGINE" -o "$work/reference.exe" >/dev/null

quietly() {
  "$@" >"$work/command.log" 2>&1 || { cat "$work/command.log" >&2; return 1; }
}
assert_success "cpack makes both packages" quietly cpack --config "$BRISOLT_BUILD_DIR/CPackConfig.cmake" -B "$work/pkg"
deb=$work/pkg/brisolt_${version}_amd64.deb
zip=$work/pkg/brisolt-${version}-windows-x64.zip
assert_success "the package is named brisolt_${version}_amd64.deb" test -f "$deb"
assert_success "the zip is named brisolt-${version}-windows-x64.zip" test -f "$zip"

# --- the Debian package -----------------------------------------------------------------
info=$(dpkg-deb -f "$deb" Package Version Architecture)
assert_eq $'Package: brisolt\nVersion: '"$version"$'\nArchitecture: amd64' "$info" "package name, version, architecture"
root=$work/root
assert_success "dpkg -x into a scratch root" dpkg -x "$deb" "$root"
for file in usr/bin/brisolt-build usr/lib/brisolt/brisolt-engine.exe usr/share/brisolt/messages/en.txt \
  usr/share/doc/brisolt/builder.md usr/share/doc/brisolt/examples/hello/brisolt.toml; do
  assert_success "the package holds /$file" test -s "$root/$file"
done
assert_success "the packaged engine is the built one" cmp "$root/usr/lib/brisolt/brisolt-engine.exe" "$BRISOLT_ENGINE"
cp -r "$root/usr/share/doc/brisolt/examples/hello" "$work/hello"
out=$("$root/usr/bin/brisolt-build" build "$work/hello/brisolt.toml" -o "$work/deb.exe" 2>&1)
assert_eq 0 $? "the installed builder finds its engine and builds the packaged example: $out"
assert_success "... byte for byte as the build tree's builder" cmp "$work/reference.exe" "$work/deb.exe"
assert_success "... and its inspect verifies it" "$root/usr/bin/brisolt-build" inspect "$work/deb.exe" >/dev/null

# --- cmake --install ---------------------------------------------------------------------
assert_success "cmake --install into a prefix" quietly cmake --install "$BRISOLT_BUILD_DIR" --prefix "$work/prefix"
assert_eq "$(cd "$root/usr" && find . -type f | sort)" "$(cd "$work/prefix" && find . -type f | sort)" \
  "cmake --install places what the package holds, and nothing of the Windows kit"

# --- the Windows zip --------------------------------------------------------------------
assert_success "unpack the zip" unzip -q "$zip" -d "$work/kit"
for file in brisolt-build.exe brisolt-engine.exe messages/en.txt docs/builder.md examples/hello/brisolt.toml; do
  assert_success "the zip holds $file" test -s "$work/kit/$file"
done
out=$(wine "$work/kit/brisolt-build.exe" build "$(win_path "$work/kit/examples/hello/brisolt.toml")" \
  -o "$(win_path "$work/zip.exe")" 2>&1)
assert_eq 0 $? "the zip's builder builds its example under Wine: $out"
assert_success "... byte for byte as the Linux builder" cmp "$work/reference.exe" "$work/zip.exe"

# --- the SDK installer, made with Brisolt --------------------------------------------------
cp -r "$work/kit/examples/brisolt-sdk" "$work/sdk"
assert_success "the zip's examples hold no kit of their own" test ! -e "$work/sdk/kit"
cp -r "$work/kit" "$work/sdk/kit"
out=$(wine "$work/kit/brisolt-build.exe" build "$(win_path "$work/sdk/brisolt.toml")" -o "$(win_path "$work/sdk-setup.exe")" 2>&1)
assert_eq 0 $? "the Windows builder builds the SDK installer: $out"
BRISOLT_RAW_CMDLINE="\"$(win_path "$work/sdk-setup.exe")\" /a" wine "$BRISOLT_WIN_BIN_DIR/runexit.exe" >"$work/code.txt" 2>&1
assert_eq 0 "$(tr -d '\r\n' <"$work/code.txt")" "the SDK installs silently (deployment exit code 0)"
sdk_dir=$(unix_path 'C:\Program Files\Brisolt SDK')
for file in brisolt-build.exe brisolt-engine.exe docs/builder.md docs/exit-codes.md messages/en.txt \
  examples/hello/brisolt.toml; do
  assert_success "installed: $file" cmp "$work/kit/$file" "$sdk_dir/$file"
done
out=$(wine "$sdk_dir/brisolt-build.exe" build 'C:\Program Files\Brisolt SDK\examples\hello\brisolt.toml' \
  -o "$(win_path "$work/sdk-hello.exe")" 2>&1)
assert_eq 0 $? "the installed builder works from its folder: $out"
assert_success "... and writes the same bytes" cmp "$work/reference.exe" "$work/sdk-hello.exe"
e2e_finish
