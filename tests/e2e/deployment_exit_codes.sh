#!/usr/bin/env bash
# Exit codes for deployment tools. With deployment_exit_codes the installer
# ends with 0, 1602, 1603, 1633, 740, 1618 and 1620 as the run's outcome
# says; without it every run ends with 1. (3010, 1641 and /norestart:
# restart_exit_codes.sh.)
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/exit_codes.bash"
require_installer
doctor=$BRISOLT_BIN_DIR/test/payload_doctor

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
run_code "$work/deploy.exe" '/a /d:"C:\windows"'
assert_eq 1603 "$RUN_CODE" "1603: a refused destination"
assert_success "... installed nothing there" test ! -e "$(unix_path 'C:\windows')/tool.txt"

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
# Cancel on any page of the wizard, whether a cancel box follows or not.
make_setup password 'password = "open sesame"' $'deployment_exit_codes = true\nno_greeting = true'
cp "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/wizard_flows/de.txt" "$work/"
make_setup languages "" "deployment_exit_codes = true" $'[languages]\nfiles = ["de.txt"]'
# setup | captions of the pages passed with Next | the page cancelled
while IFS='|' read -r setup passed page; do
  rm -rf "$dir"
  start_code "$work/$setup.exe" ""
  IFS=, read -ra pages <<<"$passed"
  for caption in "${pages[@]}"; do
    uidriver wait --class "#32770" --caption "$caption" --timeout 30 --press 1001 --wait-gone >/dev/null
  done
  uidriver wait --class "#32770" --caption "$page" --timeout 30 --press 1003 --wait-gone >/dev/null
  answer_code
  assert_eq 1602 "$RUN_CODE" "1602: Cancel on the page '$page' of $setup"
  assert_success "... installed nothing" test ! -e "$dir/tool.txt"
done <<'CASES'
languages||Exit Tool Setup
deploy||Exit Tool Setup
deploy|Exit Tool Setup|Choose the destination folder
password||Password
CASES

make_setup single "" $'deployment_exit_codes = true\nsingle_instance = true'
# The first installer waits on its greeting page, holding the mutex; the
# second one's refusal box is the newest window, the one answered.
BRISOLT_ENGINE=$work/single.exe start_engine
first_pid=$BG_PID
uidriver wait --class "#32770" --caption "Exit Tool Setup" --timeout 30 --text-of 1001 >/dev/null
BOX_PRESS=1 run_code "$work/single.exe" ""
assert_eq 1618 "$RUN_CODE" "1618: another installer is running"
assert_contains "$BOXES" "Another setup program is already running." "the refusal box was shown"
# Cancel on its greeting ends the first one.
uidriver wait --class "#32770" --caption "Exit Tool Setup" --timeout 30 --press 1003 --wait-gone >/dev/null
wait_exit "$first_pid" 30

# --- a damaged installer: 1620 ----------------------------------------------------------------
if [ -x "$doctor" ]; then
  assert_success "damage the archive" "$doctor" "$work/deploy.exe" "$work/damaged.exe" archive-checksum
  run_code "$work/damaged.exe" /a
  assert_eq 1620 "$RUN_CODE" "1620: the installer is damaged"
  assert_contains "$BOXES" "Error code: 55" "the corrupt-installer box is still shown"
fi

e2e_finish
