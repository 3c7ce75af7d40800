#!/usr/bin/env bash
# Exit codes for deployment tools. With deployment_exit_codes the installer
# ends with 0, 3010 (no restart made), 1602, 1603, 1633, 740, 1618 and 1620
# as the run's outcome says; without it every run ends with 1 and an
# automatic installation restarts. /norestart suppresses the restart for one
# run. The whole codes are read through runexit, since Wine hands only their
# low 8 bits to Unix.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer
doctor=$BRISOLT_BIN_DIR/test/payload_doctor

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "tool" >"$work/tool.txt"
dir=$(unix_path 'C:\ExitCodes')

# make_setup NAME PRODUCT_LINES OPTION_LINES [EXTRA_TOML] - builds $work/NAME.exe.
make_setup() {
  {
    printf '[product]\nname = "Exit Tool"\ndefault_dir = "C:\\\\ExitCodes"\n%s\n' "$2"
    printf '[options]\nalways_log = true\n%s\n' "$3"
    printf '[[file]]\nsource = "tool.txt"\n%s\n' "${4:-}"
  } >"$work/$1.toml"
  build_setup "$work/$1.toml" "$work/$1.exe"
}

# run_code SETUP 'ARGS' [limited] - runs "SETUP ARGS" through runexit; RUN_CODE
# is the whole exit code. Boxes are answered as run_setup_auto does (No,
# else OK, else Cancel); BOXES holds them. With "limited" the installer runs
# without administrator rights; BOX_PRESS overrides the first button tried.
run_code() {
  local i=0 out press=${BOX_PRESS:-7}
  BRISOLT_RAW_CMDLINE="\"$(win_path "$1")\" $2" BRISOLT_RUN_LIMITED=$([ "${3:-}" = limited ] && echo 1 || echo 0) \
    wine "$BRISOLT_WIN_BIN_DIR/runexit.exe" >"$work/code.txt" 2>"$work/runexit.err" </dev/null &
  BG_PID=$!
  BOXES=""
  while kill -0 "$BG_PID" 2>/dev/null && [ $i -lt 120 ]; do
    if out=$(uidriver wait --class "#32770" --timeout 1 --caption-text --text-of 65535 2>/dev/null); then
      BOXES+="${out//$'\n'/ | }"$'\n'
      uidriver wait --class "#32770" --timeout 2 --press "$press" --wait-gone >/dev/null 2>&1 ||
        uidriver wait --class "#32770" --timeout 2 --press 1 --wait-gone >/dev/null 2>&1 || true
    fi
    i=$((i + 1))
  done
  wait_exit "$BG_PID" 20
  RUN_CODE=$(tr -d '\r\n' <"$work/code.txt")
  [ -n "$RUN_CODE" ] || RUN_CODE="none ($(cat "$work/runexit.err"))"
}

# --- success and the written default -------------------------------------------------
make_setup plain "" ""
make_setup deploy "" "deployment_exit_codes = true"
run_code "$work/plain.exe" /a
assert_eq 1 "$RUN_CODE" "without the option a completed installation ends with 1"
rm -rf "$dir"
run_code "$work/deploy.exe" /a
assert_eq 0 "$RUN_CODE" "0: a completed installation"
assert_eq "tool" "$(tr -d '\r' <"$dir/tool.txt" 2>/dev/null)" "... installed the product"
rm -rf "$dir"

# --- a restart is needed: 3010, and no restart -------------------------------------------
restart_toml=$'[[delete]]\npath = "%InstallDir%\\\\stale.txt"\nat_restart = true'
make_setup restart "" "deployment_exit_codes = true" "$restart_toml"
make_setup restart_plain "" "" "$restart_toml"
pending() { regcheck get 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager' PendingFileRenameOperations 2>&1; }
mkdir -p "$dir" && printf 'stale' >"$dir/stale.txt"
run_code "$work/restart.exe" /a
assert_eq 3010 "$RUN_CODE" "3010: installed, a restart is needed"
assert_eq "" "$BOXES" "no restart question in the automatic run"
# (A new Wine session would run the pending operations as a restart does,
# so the prefix's wineserver is left running between these checks.)
assert_contains "$(pending)" "stale.txt" "no restart was made: the deletion waits in the pending operations"
assert_success "... and the file is still there" test -e "$dir/stale.txt"

# /norestart: the written codes, but no restart either.
run_code "$work/restart_plain.exe" "/a /norestart"
assert_eq 1 "$RUN_CODE" "/norestart without the option: exit code 1"
assert_contains "$(pending)" "stale.txt" "/norestart suppresses the automatic restart"
assert_success "... and the file is still there" test -e "$dir/stale.txt"
rm -rf "$dir"

# --- a failed step: 1603 ---------------------------------------------------------------------
# A folder where the file must go makes its write fail.
mkdir -p "$dir/tool.txt"
run_code "$work/deploy.exe" /a
assert_eq 1603 "$RUN_CODE" "1603: a step failed"
assert_contains "$(install_log "$dir")" "tool.txt" "the failure is in the log"
rm -rf "$dir"

# A refusal without a code of its own (the master product is missing) fails too.
make_setup addon 'master_key = "Exit Master"' $'deployment_exit_codes = true\nadd_on_product = true'
run_code "$work/addon.exe" ""
assert_eq 1603 "$RUN_CODE" "1603: a refused master product"

# --- refused checks ---------------------------------------------------------------------------
if [ "$BRISOLT_PREFIX_KIND" = win32 ]; then wrong=64; else wrong=32; fi
make_setup bitness "bitness = \"$wrong\"" "deployment_exit_codes = true"
run_code "$work/bitness.exe" /a
assert_eq 1633 "$RUN_CODE" "1633: a product for the other bitness"
make_setup excluded "excluded_systems = 4294967295" "deployment_exit_codes = true"
run_code "$work/excluded.exe" /a
assert_eq 1633 "$RUN_CODE" "1633: an excluded Windows version"

make_setup admin 'admin = "required"' "deployment_exit_codes = true"
run_code "$work/admin.exe" /a limited
assert_eq 740 "$RUN_CODE" "740: administrator rights required"
run_code "$work/admin.exe" "" limited
assert_eq 740 "$RUN_CODE" "740 also after the refusal box of a run with a window"
assert_contains "$BOXES" "administrator" "the refusal box was shown"
run_code "$work/admin.exe" /a
assert_eq 0 "$RUN_CODE" "... and the same installer as administrator succeeds"
rm -rf "$dir"

# Rights only recommended: the question's Cancel is the user's cancel.
make_setup recommended 'admin = "recommended"' "deployment_exit_codes = true"
BOX_PRESS=2 run_code "$work/recommended.exe" "" limited
assert_eq 1602 "$RUN_CODE" "1602: the user cancelled"

make_setup single "" $'deployment_exit_codes = true\nsingle_instance = true'
# The first installer waits at its closing message, holding the mutex.
BRISOLT_ENGINE=$work/single.exe start_engine
first_pid=$BG_PID
box_text "Brisolt Setup" 30 >/dev/null
BOX_PRESS=1 run_code "$work/single.exe" ""
assert_eq 1618 "$RUN_CODE" "1618: another installer is running"
box_press "Brisolt Setup" 1 >/dev/null
wait_exit "$first_pid"

# --- a damaged installer: 1620 ----------------------------------------------------------------
if [ -x "$doctor" ]; then
  assert_success "damage the archive" "$doctor" "$work/deploy.exe" "$work/damaged.exe" archive-checksum
  run_code "$work/damaged.exe" /a
  assert_eq 1620 "$RUN_CODE" "1620: the installer is damaged"
  assert_contains "$BOXES" "Error code: 55" "the corrupt-installer box is still shown"
fi
e2e_finish
