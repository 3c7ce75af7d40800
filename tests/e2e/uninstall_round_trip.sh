#!/usr/bin/env bash
# Install and uninstall leave the prefix as it was. The file tree of C: (with
# time stamps) and the registry (HKLM and HKCU exported) are taken before the
# installation and after the uninstallation, which runs the entry's
# QuietUninstallString: both must be the same, except what must stay (the
# permanent file, the batches' own marker files). The uninstaller removes
# itself and its folders through its batch; the uninstall batches run; a
# name that is not installed, and a damaged Uninstall.DAT, end with exit
# code 1 and change nothing.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/uninstall.bash"
require_installer
require_uninstaller

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/uninstall
build_setup "$fixture/brisolt.toml" "$work/setup.exe"
target=$(drive_c)/RoundTrip
make_shared_dlls_key

# --- unknown product --------------------------------------------------------------
snapshot "$work/before"
run_uninstaller "$work/setup.exe" '/a /u:"No Such Product"'
assert_eq 1 "$EXIT_CODE" "an unknown product ends with exit code 1"
run_uninstaller "$work/setup.exe" '/u:"No Such Product"'
assert_contains "$BOXES" "No product named 'No Such Product' is installed." "the unknown product is named in the box"
assert_eq 1 "$EXIT_CODE" "exit code 1 with the box too"

# --- install, then uninstall through QuietUninstallString --------------------------
run_setup_auto "$work/setup.exe" '/b1:"echo b1 ran~~echo `quoted`" /b3:"echo b3 ran>>C:\rt-exit.txt"'
assert_eq 1 "$EXIT_CODE" "the installation completes"
assert_success "the uninstaller is in the uninstall data folder" test -f "$target/Uninstall/Uninstall.exe"
assert_success "Uninstall.DAT is written" test -f "$target/Uninstall/Uninstall.DAT"
log=$(install_log "$target")
assert_log_has "$log" "Running Pre-Installation Batch..." "the pre-installation batch output is logged"
assert_log_has "$log" "pre batch" "the pre-installation batch ran (its pause line dropped in automatic mode)"
assert_log_has "$log" "b1 ran" "the /b1 commands are appended"
assert_log_has "$log" '"quoted"' "a backquote in /b1 stands for a double quote"
assert_eq "$(printf 'exit batch\nb3 ran')" "$(tr -d '\r' <"$(drive_c)/rt-exit.txt" 2>/dev/null)" "the installation-exit batch ran with the /b3 commands"
rm -f "$(drive_c)/rt-exit.txt"
assert_log_has "$log" "Running Post-Installation Batch..." "the post-installation batch output is logged"
assert_log_has "$log" "post batch in C:\\RoundTrip" "the batch sees InstallDir"
assert_log_has "$log" "version 5.12.3" "the batch sees Version"
assert_success "no batch file is left" test ! -e "$target/SETUPBAT.BAT" -a ! -e "$target/bs_batch.log"
printf 'made by the application\r\n' >"$target/app.log"

# A damaged data file stops the uninstallation before it changes anything.
cp "$target/Uninstall/Uninstall.DAT" "$work/Uninstall.DAT"
head -c 40 "$work/Uninstall.DAT" >"$target/Uninstall/Uninstall.DAT"
run_uninstaller "$work/setup.exe" '/u:"RoundTrip"'
assert_eq 1 "$EXIT_CODE" "a damaged Uninstall.DAT ends with exit code 1"
assert_contains "$BOXES" "The uninstall information for Round Trip could not be loaded." "the damage is reported"
assert_success "nothing was removed" test -f "$target/app.txt"
cp "$work/Uninstall.DAT" "$target/Uninstall/Uninstall.DAT"

# A recorded file that is already gone (the user deleted it) is no failure.
assert_success "sub\\b.txt is installed" test -f "$target/sub/b.txt"
rm -f "$target/sub/b.txt"
quiet=$(regcheck raw "$(uninstall_key RoundTrip)" QuietUninstallString)
assert_contains "$quiet" '" /a /u:"RoundTrip"' "the quiet command names the product"
run_command_line "$quiet"
assert_eq 0 "$EXIT_CODE" "the uninstallation succeeds"
wait_gone "$target/Uninstall" 30
assert_success "the uninstall data folder is gone with the uninstaller" test ! -e "$target/Uninstall"
assert_eq "keep.txt" "$(ls "$target")" "only the permanent file stays in the install folder"
assert_success "the first uninstall batch ran" test -f "$(drive_c)/rt-batch-before.txt"
assert_success "the second uninstall batch ran" test -f "$(drive_c)/rt-batch-after.txt"
assert_success "the self-removal batch is gone" bash -c "! ls '$(unix_path "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')")' 2>/dev/null | grep -qi delunins"
rm -f "$(drive_c)/rt-batch-before.txt" "$(drive_c)/rt-batch-after.txt"

snapshot "$work/after"
# What stays: the permanent file and its folder, the configured value the
# installation wrote into HKCU, the shared file's count (now 0).
compare_snapshots "$work/before" "$work/after" \
  '^> RoundTrip\\' 'HKEY_CURRENT_USER\\Software\\Brisolt Tests' 'SharedDLLs\] "C:\\\\RTShared\\\\shared.dll"=dword:00000000'
e2e_finish
