#!/usr/bin/env bash
# The installer of Brisolt for Windows, made with Brisolt (examples/brisolt-sdk)
# from the Windows kit that `cmake --install --component windows` lays out.
# On 64-bit Windows it installs silently with exit code 0: the kit's files in
# the 64-bit Program Files, the folder appended to the system PATH, so that a
# new console runs "brisolt-build --version" from the installed copy. Its
# uninstaller, started by the entry's quiet command, puts the prefix back as
# it was: PATH byte for byte, no entry, no files, the registry and C: as
# before. On 32-bit Windows the 64-bit product is refused with 1633 and
# changes nothing.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/uninstall.bash"
require_installer
require_uninstaller
[ -f "$BRISOLT_BIN_DIR/brisolt-build.exe" ] || e2e_skip "brisolt-build.exe is not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
entry=$(uninstall_key "Brisolt SDK")
sdk_dir=$(unix_path 'C:\Program Files\Brisolt SDK')

quietly() {
  "$@" >"$work/command.log" 2>&1 || { cat "$work/command.log" >&2; return 1; }
}
assert_success "lay out the Windows kit" quietly cmake --install "$BRISOLT_BUILD_DIR" --component windows --prefix "$work/kit"
cp -r "$BRISOLT_SOURCE_DIR/examples/brisolt-sdk" "$work/sdk"
cp -r "$work/kit" "$work/sdk/kit"
build_setup "$work/sdk/brisolt.toml" "$work/sdk-setup.exe"

# exit_code SETUP 'ARGS' - the whole exit code of a silent run (runexit
# prints it; Wine hands Unix only its low 8 bits).
exit_code() {
  BRISOLT_RAW_CMDLINE="\"$(win_path "$1")\" $2" wine "$BRISOLT_WIN_BIN_DIR/runexit.exe" 2>/dev/null </dev/null |
    tr -d '\r\n'
}
# console_version - what "brisolt-build --version" prints in a new console,
# whose PATH comes from the registry.
console_version() { wine cmd /c "brisolt-build --version" 2>/dev/null </dev/null | tr -d '\r'; }

path_before=$(regcheck raw "$environment" Path)
bytes_before=$(regcheck bytes "$environment" Path)
type_before=$(regcheck get "$environment" Path | cut -f1)
assert_eq "" "$(console_version)" "before: no brisolt-build on PATH"
snapshot "$work/before"

if [ "$BRISOLT_PREFIX_KIND" = win32 ]; then
  assert_eq 1633 "$(exit_code "$work/sdk-setup.exe" /a)" "the 64-bit SDK is refused on 32-bit Windows"
  assert_eq "$bytes_before" "$(regcheck bytes "$environment" Path)" "PATH is unchanged"
  snapshot "$work/after"
  compare_snapshots "$work/before" "$work/after" '^$'
  e2e_finish
fi

# --- install -----------------------------------------------------------------------------
assert_eq 0 "$(exit_code "$work/sdk-setup.exe" /a)" "the SDK installs silently (exit code 0)"
(cd "$work/kit" && find . -type f | sort) >"$work/kit-files"
missing=""
while read -r file; do
  cmp -s "$work/kit/$file" "$sdk_dir/$file" || missing+=" $file"
done <"$work/kit-files"
assert_eq "" "$missing" "every file of the kit is installed, byte for byte ($(wc -l <"$work/kit-files") files)"
assert_eq "$path_before;C:\\Program Files\\Brisolt SDK" "$(regcheck raw "$environment" Path)" \
  "the folder is appended to PATH"
assert_eq "$type_before" "$(regcheck get "$environment" Path | cut -f1)" "PATH keeps its type"
assert_eq "$("$BRISOLT_BIN_DIR/brisolt-build" --version)" "$(console_version)" \
  "a new console runs brisolt-build --version from the installed copy"

# --- uninstall -----------------------------------------------------------------------------
quiet=$(regcheck raw "$entry" QuietUninstallString)
assert_contains "$quiet" '/a /u:"Brisolt SDK"' "the entry has a quiet uninstall command"
run_command_line "$quiet"
assert_eq 0 "$EXIT_CODE" "the uninstallation succeeds"
wait_gone "$sdk_dir" 30
assert_success "the installation folder is gone" test ! -e "$sdk_dir"
assert_eq "$bytes_before" "$(regcheck bytes "$environment" Path)" "PATH is as before, byte for byte"
assert_eq "$type_before" "$(regcheck get "$environment" Path | cut -f1)" "... and of the same type"
assert_success "the uninstall entry is gone" bash -c "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' exists '$entry' >/dev/null 2>&1"
assert_eq "" "$(console_version)" "no brisolt-build on PATH any more"
snapshot "$work/after"
compare_snapshots "$work/before" "$work/after" '^$'
e2e_finish
