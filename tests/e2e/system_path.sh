#!/usr/bin/env bash
# The system PATH: a value of 3,000 characters with expandable entries is
# kept whole and keeps its type, the installation folder is added once even
# when the installation runs twice; the uninstaller takes it out again and
# leaves the value byte for byte as it was, its type too.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/uninstall.bash"
require_installer
require_uninstaller

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/system_path
target=$(drive_c)/Path\ Test
key='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'

original='%SystemRoot%\system32;%SystemRoot%;%SystemRoot%\system32\wbem'
i=0
while [ ${#original} -lt 3000 ]; do
  original+=";C:\\Tools\\Long Entry $i"
  i=$((i + 1))
done
original="${original:0:2999}Z"
assert_eq 3000 "${#original}" "the PATH before is 3,000 characters"
assert_success "set the long PATH" wine reg add "$key" /v Path /t REG_EXPAND_SZ /d "$original" /f
before=$(regcheck bytes "$key" Path)
assert_eq REG_EXPAND_SZ "$(cut -f1 <<<"$before")" "the PATH before is expandable"

build_setup "$fixture/brisolt.toml" "$work/setup.exe"
for run in 1 2; do
  run_setup_auto "$work/setup.exe"
  assert_eq 1 "$EXIT_CODE" "exit code of installation $run"
  assert_eq "$original;C:\\Path Test" "$(regcheck raw "$key" Path)" "PATH after installation $run: whole, the folder once"
  assert_eq REG_EXPAND_SZ "$(regcheck get "$key" Path | cut -f1)" "PATH keeps its type (installation $run)"
done
assert_eq "" "$(failure_lines "$(install_log "$target")")" "no failures"

uninstall_product "Path Test" "$target"
assert_eq 0 "$EXIT_CODE" "the uninstallation succeeds"
assert_eq "$before" "$(regcheck bytes "$key" Path)" "PATH after the uninstallation: type and bytes as before"
e2e_finish
