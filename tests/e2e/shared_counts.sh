#!/usr/bin/env bash
# SharedDLLs counts: each shared item counts once per installation, even
# when the archive holds it twice, whatever its marker, and even when the
# file itself is left alone (a COM server with overwrite "never"). Without
# the SharedDLLs key (a fresh system) the run creates it and counts.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/shared_counts
target=$(drive_c)/SharedCountTest
key='HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs'
build_setup "$fixture/brisolt.toml" "$work/setup.exe"

# --- without the key ------------------------------------------------------------
wine reg delete "$key" /f /reg:32 >/dev/null 2>&1
wine reg delete "$key" /f >/dev/null 2>&1
run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code without the key"
assert_eq "" "$(failure_lines "$(install_log "$target")")" "no failure without the key"
assert_eq "$(printf 'REG_DWORD\t0x%08X' 1)" "$(regcheck get "$key" 'C:\SharedCountTest\lib\lib.dll')" \
  "the key is created with the first count"
rm -rf "$target"
wine reg delete "$key" /f /reg:32 >/dev/null 2>&1
wine reg delete "$key" /f >/dev/null 2>&1

# --- two installations ------------------------------------------------------------
make_shared_dlls_key
values=('C:\SharedCountTest\lib\lib.dll' 'C:\SharedCountTest\lib\keep.dll' 'C:\SharedCountTest\sys\com.dll'
  'C:\SharedCountTest\sys\types.tlb' 'C:\SharedCountTest\sys\sys.dll')
for run in 1 2; do
  run_setup_auto "$work/setup.exe"
  assert_eq 1 "$EXIT_CODE" "exit code of installation $run"
  for name in "${values[@]}"; do
    assert_eq "$(printf 'REG_DWORD\t0x%08X' "$run")" "$(regcheck get "$key" "$name")" "count of $name after installation $run"
  done
  assert_eq 3 "$(regcheck values "$key" | grep -c 'SharedCountTest\\\\sys\\\\')" "no value carries a marker (run $run)"
done
assert_success "the COM server left alone is not written" test ! -e "$target/sys/com.dll"

# --- an installation over an earlier one ------------------------------------------
# The uninstall entry of the installation being replaced names the items it
# counted; they are carried over, not counted a third time, so that one
# uninstallation takes every count back.
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Shared Count Test'
[ "$BRISOLT_PREFIX_KIND" = win64 ] && uninstall_key='Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Shared Count Test'
{
  printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\%s]\r\n' "$uninstall_key"
  cat <<'REG'
"InstallLocation"="C:\\SharedCountTest"
"DisplayVersion"="1.0"
"SharedFiles"="\"C:\\SharedCountTest\\lib\\lib.dll\";\"C:\\SharedCountTest\\sys\\com.dll^\""
REG
} >"$work/earlier.reg"
assert_success "register the earlier installation" wine reg import "$(win_path "$work/earlier.reg")"
run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the installation over the earlier one"
while read -r name count; do
  assert_eq "$(printf 'REG_DWORD\t0x%08X' "$count")" "$(regcheck get "$key" "$name")" "count of $name after the reinstallation"
done <<'LIST'
C:\SharedCountTest\lib\lib.dll 2
C:\SharedCountTest\sys\com.dll 2
C:\SharedCountTest\lib\keep.dll 3
C:\SharedCountTest\sys\types.tlb 3
C:\SharedCountTest\sys\sys.dll 3
LIST
e2e_finish
