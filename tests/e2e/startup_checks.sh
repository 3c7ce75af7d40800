#!/usr/bin/env bash
# The checks before the wizard, on installers built for each case: a product
# of the wrong bitness, an excluded system, a missing master product and a
# second installer while one runs. Each refusal shows its message in an error
# box and ends with exit code 1; an installer that passes every check reaches
# the greeting page, whose Cancel ends it with exit code 1.
. "$BRISOLT_LIB"

builder=$BRISOLT_BIN_DIR/brisolt-build
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "hello" >"$work/hello.txt"
passed_text="Welcome to the setup of Check Tool."
greeting_caption="Check Tool Setup"

# make_setup NAME PRODUCT_LINES OPTION_LINES - builds $work/NAME.exe from a
# small project and sets SETUP to it.
make_setup() {
  local project=$work/$1.toml
  {
    printf '[product]\nname = "Check Tool"\nversion = "1.0"\ndefault_dir = "Check Tool"\n%s\n' "$2"
    printf '[options]\n%s\n' "$3"
    printf '[[file]]\nsource = "hello.txt"\n'
  } >"$project"
  SETUP=$work/$1.exe
  assert_success "build the $1 installer" "$builder" build "$project" --engine "$BRISOLT_ENGINE" -o "$SETUP"
}

# run_setup CAPTION SETUP ARGS... - runs the installer and answers its box
# with that caption ("Error" for refusals, "Brisolt Setup" for the closing
# message): BOX_TEXT holds its text, EXIT_CODE the exit code.
run_setup() {
  local caption=$1 setup=$2
  shift 2
  BRISOLT_ENGINE=$setup start_engine "$@"
  BOX_TEXT=""
  BOX_CAPTION=""
  box_answer "$caption" 1 30 || true
  wait_exit "$BG_PID"
}

# greeting_text - waits for the greeting page and prints its text.
greeting_text() { uidriver wait --class "#32770" --caption "$greeting_caption" --timeout 30 --text-of 1009; }
# cancel_greeting - presses Cancel on the greeting page.
cancel_greeting() { uidriver wait --class "#32770" --caption "$greeting_caption" --timeout 30 --press 1003 --wait-gone; }

# reach_greeting SETUP - runs the installer up to its greeting page, reads
# the page into BOX_TEXT and cancels it; EXIT_CODE the exit code.
reach_greeting() {
  BRISOLT_ENGINE=$1 start_engine
  BOX_TEXT=$(greeting_text)
  cancel_greeting >/dev/null
  wait_exit "$BG_PID"
}

# --- the bare engine: no payload; an uninstall request needs none --------------------
run_setup Error "$BRISOLT_ENGINE"
assert_contains "$BOX_TEXT" "There is no installation data present." "the engine without a payload says so"
assert_eq 1 "$EXIT_CODE" "exit code of the engine without a payload"
run_setup Error "$BRISOLT_ENGINE" /u:CheckTool
assert_eq "No product named 'CheckTool' is installed." "$BOX_TEXT" \
  "an uninstall request for a product that is not installed says so"
assert_eq 1 "$EXIT_CODE" "exit code of the refused uninstall request"

# --- bitness: a product for the other kind of Windows --------------------------
if [ "$BRISOLT_PREFIX_KIND" = win32 ]; then
  wrong=64
else
  wrong=32
fi
make_setup bitness "bitness = \"$wrong\"" ""
run_setup Error "$SETUP"
assert_eq "This is a $wrong-bit program and cannot be installed on this version of Windows." "$BOX_TEXT" \
  "bitness refusal names the product's bitness"
assert_eq "Error" "$BOX_CAPTION" "bitness refusal is an error box"
assert_eq 1 "$EXIT_CODE" "exit code after the bitness refusal"

# Automatic mode ends the same run silently.
BRISOLT_ENGINE=$SETUP start_engine /a
wait_exit "$BG_PID" 30
assert_eq 1 "$EXIT_CODE" "wrong bitness in automatic mode exits with 1 and no box"

# --- excluded systems: every system bit set ------------------------------------
make_setup excluded "excluded_systems = 4294967295" ""
run_setup Error "$SETUP"
assert_contains "$BOX_TEXT" "Check Tool cannot be installed on Windows" "excluded-system refusal names the system"
assert_eq 1 "$EXIT_CODE" "exit code after the excluded-system refusal"

# --- master product ---------------------------------------------------------------
make_setup addon $'master_key = "Check Master"\nmaster_name = "Check Master Suite"' "add_on_product = true"
run_setup Error "$SETUP"
assert_eq "Check Tool needs Check Master Suite, which is not installed on this computer. Please install Check Master Suite first." \
  "$BOX_TEXT" "missing master product refusal"
assert_eq 1 "$EXIT_CODE" "exit code after the master-product refusal"

# The master's uninstall entry counts only with an uninstall command. The
# engine is a 32-bit program, so the entry goes into the 32-bit view.
master_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Check Master'
assert_success "add the master's entry without an uninstall command" \
  wine reg add "$master_key" /v DisplayName /d "Check Master Suite" /reg:32 /f
run_setup Error "$SETUP"
assert_contains "$BOX_TEXT" "needs Check Master Suite" "an entry without an uninstall command is no master"
assert_success "add the master's uninstall command" \
  wine reg add "$master_key" /v UninstallString /d "C:\\master\\uninstall.exe" /reg:32 /f
reach_greeting "$SETUP"
assert_contains "$BOX_TEXT" "$passed_text" "an installed master product passes"
assert_eq 1 "$EXIT_CODE" "exit code after Cancel on the greeting page"

# --- single instance: a second installer while the first one waits ---------------
make_setup single "" "single_instance = true"
BRISOLT_ENGINE=$SETUP start_engine
first_pid=$BG_PID
first_text=$(greeting_text)
assert_contains "$first_text" "$passed_text" "the first installer passes the checks"
run_setup Error "$SETUP"
assert_eq "Another setup program is already running. Please wait until it has ended and try again." "$BOX_TEXT" \
  "the second installer is refused"
assert_eq 1 "$EXIT_CODE" "exit code of the refused second installer"
cancel_greeting >/dev/null
wait_exit "$first_pid"
assert_eq 1 "$EXIT_CODE" "exit code of the first installer"

# Once the first one has ended, the mutex is free again.
reach_greeting "$SETUP"
assert_contains "$BOX_TEXT" "$passed_text" "an installer after the first one passes"

e2e_finish
