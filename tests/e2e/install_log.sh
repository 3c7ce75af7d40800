#!/usr/bin/env bash
# Install.LOG across runs: a product that always keeps a log appends one
# block per installation, the second behind the asterisk separator; a
# successful run of a product without that option writes no log at all; a
# run with failures always writes one, with its failure summary, and does not
# start the /r program.
. "$BRISOLT_LIB"

builder=$BRISOLT_BIN_DIR/brisolt-build
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "payload" >"$work/tool.txt"
if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then
  program_files='C:\Program Files (x86)'
else
  program_files='C:\Program Files'
fi

# make_setup NAME OPTION_LINES FILE_LINES - builds $work/NAME.exe for the
# product "Log NAME" installed into "Program Files\Log NAME".
make_setup() {
  {
    printf '[product]\nname = "Log %s"\nversion = "2.0"\ndefault_dir = "Log %s"\n' "$1" "$1"
    printf '[options]\nask_before_restart = true\n%s\n' "$2"
    printf '[[file]]\nsource = "tool.txt"\n%s\n' "$3"
  } >"$work/$1.toml"
  assert_success "build the $1 installer" "$builder" build "$work/$1.toml" --engine "$BRISOLT_ENGINE" -o "$work/$1.exe"
}

# install NAME [RAW ARGUMENTS] - runs $work/NAME.exe /a and waits for its end.
install() {
  BRISOLT_RAW_CMDLINE="\"$(win_path "$work/$1.exe")\" /a ${2:-}" start_wine "$BRISOLT_WIN_BIN_DIR/runraw.exe"
  wait_exit "$BG_PID" 90
  assert_eq 1 "$EXIT_CODE" "exit code of the $1 installation"
}

log_of() { unix_path "$program_files\\Log $1\\Uninstall\\Install.LOG"; }

# --- always_log: two installations, two blocks ------------------------------------
make_setup always "always_log = true" ""
install always
install always
log=$(cat "$(log_of always)" 2>/dev/null)
blocks=$(grep -c '^Installation log for: Log always' <<<"$log")
assert_eq 2 "$blocks" "two installations give two blocks"
separator=$'\r\n\r\n**********************************************\r\nInstallation log for: Log always\r\n'
assert_contains "$log" $'Installation complete\r\n'"${separator}" "the second block follows the separator"
assert_eq 1 "$(grep -c '^\*\*\*\*' <<<"$log")" "one separator between two blocks"
assert_eq $'Installation log for: Log always\r' "$(head -n 1 <<<"$log")" "the file begins with the first block"

# --- a success without always_log: no log --------------------------------------------
# Without an uninstaller, so that nothing but the log could be in the uninstall data folder.
make_setup quiet "uninstaller = false" ""
install quiet
e2e_checks=$((e2e_checks + 1))
if [ -e "$(log_of quiet)" ]; then
  _e2e_fail "a successful run without always_log writes no Install.LOG"
else
  echo "ok: a successful run without always_log writes no Install.LOG"
fi
assert_eq "payload" "$(tr -d '\r' <"$(unix_path "$program_files\\Log quiet\\tool.txt")")" "the quiet product was installed"
e2e_checks=$((e2e_checks + 1))
if [ -e "$(unix_path "$program_files\\Log quiet\\Uninstall")" ]; then
  _e2e_fail "the empty uninstall data folder is removed"
else
  echo "ok: the empty uninstall data folder is removed"
fi

# --- a failure without always_log: a log with the failure summary, no /r program -----
# Drive Q: does not exist in the prefix, so the second file cannot be written.
make_setup failing "" $'[[file]]\nsource = "tool.txt"\nname = "away.txt"\ndestination = "Q:\\\\nowhere\\\\"'
install failing '/r:"C:\windows\system32\cmd.exe /c echo ran>C:\log-ran.txt"'
log=$(cat "$(log_of failing)" 2>/dev/null)
assert_contains "$log" $'Installation log for: Log failing\r\n' "a run with failures writes the log"
assert_contains "$log" $'\r\n*** FAILURE SUMMARY ***\r\n' "the log carries the failure summary"
assert_contains "$log" "Q:" "the failure summary names the missing drive"
[[ "$log" == *"Installation complete"* ]] && _e2e_fail "a failed run has no completion line"
sleep 2
e2e_checks=$((e2e_checks + 1))
if [ -e "$(unix_path 'C:\log-ran.txt')" ]; then
  _e2e_fail "the /r program does not run after a run with failures"
else
  echo "ok: the /r program does not run after a run with failures"
fi
assert_eq "payload" "$(tr -d '\r' <"$(unix_path "$program_files\\Log failing\\tool.txt")")" \
  "the other file of the failing run was installed"

# --- restore point and folder rights write their lines ---------------------------------
make_setup rights $'always_log = true\nrestore_point = true\ngrant_folder_rights = true' ""
install rights
log=$(cat "$(log_of rights)" 2>/dev/null)
assert_contains "$log" "Granting rights to directory \"$program_files\\Log rights\"...OK"$'\r\n' \
  "the folder rights grant is logged"
if [[ "$log" == *$'Creating restore point...FAILED\r\n'* ]]; then
  # A restore point that was not made is not committed either.
  [[ "$log" == *"Failed to commit restore point."* ]] && _e2e_fail "no commit after a failed restore point"
  assert_contains "$log" "Creating restore point...FAILED" "the failed restore point is logged"
else
  assert_contains "$log" $'Creating restore point...OK\r\n' "the restore point is logged"
fi

e2e_finish
