#!/usr/bin/env bash
# The wizard's other roads, each on a small installer built for it: the
# password page (wrong, then right), the language dialog switching its own
# texts while the list is browsed, the earlier-installation question in its
# variants, the must-uninstall page whose batch runs the old uninstaller and
# starts the installer again (in automatic mode too), and a running
# application closed before the installation.
. "$BRISOLT_LIB"

builder=$BRISOLT_BIN_DIR/brisolt-build
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$BRISOLT_SOURCE_DIR"/tests/e2e/fixtures/wizard_flows/* "$work/"
drive_c=$WINEPREFIX/drive_c
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Flow Test'

# make_setup NAME PRODUCT_LINES OPTION_LINES [TABLES] - builds $work/NAME.exe
# and sets SETUP to it.
make_setup() {
  {
    printf '[product]\nname = "Flow Test"\nversion = "2.0"\ndefault_dir = '"'"'C:\\Flow Test'"'"'\n%s\n' "$2"
    printf '[options]\nno_finish_page = true\n%s\n' "$3"
    printf '%s\n' "${4:-}"
    printf '[[file]]\nsource = "flow.txt"\n'
  } >"$work/$1.toml"
  SETUP=$work/$1.exe
  assert_success "build the $1 installer" "$builder" build "$work/$1.toml" --engine "$BRISOLT_ENGINE" -o "$SETUP"
}

# on CAPTION ACTIONS... - the driver's actions on the dialog with that caption.
on() {
  local caption=$1
  shift
  uidriver wait --class "#32770" --caption "$caption" --timeout 30 "$@"
}

# cancel_destination - cancels on the destination page and answers the
# cancel box; EXIT_CODE the exit code.
cancel_destination() {
  on "Choose the destination folder" --press 1003 --wait-gone >/dev/null
  box_answer "Flow Test Setup" 1
  wait_exit "$BG_PID" 30
}

# --- password: wrong, then right ---------------------------------------------------------
make_setup password 'password = "open sesame"' 'no_greeting = true'
BRISOLT_ENGINE=$SETUP start_engine
assert_eq "This installation is protected by a password. Please type the password:" \
  "$(on Password --text-of 1009)" "the password page shows message 76"
on Password --set-text 1019 "open sesam" --press 1001 >/dev/null
box_answer "Error" 1
assert_eq "The password is not correct. Please try again." "$BOX_TEXT" "a wrong password shows message 102"
assert_eq "" "$(on Password --text-of 1019)" "the field is cleared after a wrong password"
on Password --set-text 1019 "open sesame" --press 1001 --wait-gone >/dev/null
assert_success "the right password opens the destination page" on "Choose the destination folder" --text-of 1015
cancel_destination
assert_eq 1 "$EXIT_CODE" "cancel after the password exits with 1"

# The password holds in automatic mode too; Cancel there ends with 1.
BRISOLT_ENGINE=$SETUP start_engine /a
on Password --press 1003 --wait-gone >/dev/null
wait_exit "$BG_PID" 30
assert_eq 1 "$EXIT_CODE" "Cancel on the password page in automatic mode exits with 1"
assert_success "nothing was installed" test ! -e "$drive_c/Flow Test"

# --- the language dialog switches its own texts ---------------------------------------------
make_setup languages '' '' $'[languages]\nfiles = ["de.txt"]'
BRISOLT_ENGINE=$SETUP start_engine
assert_eq "Please choose the language of the installation:" "$(on "Flow Test Setup" --text-of 1009)" \
  "the dialog opens in the user's language (English)"
on "Flow Test Setup" --select 1017 1 >/dev/null
sleep 1
assert_eq "Bitte wählen Sie die Sprache der Installation:" "$(on "Installation von Flow Test" --raw-text-of 1009)" \
  "browsing to Deutsch switches the prompt at once"
assert_eq "&Weiter >" "$(on "Installation von Flow Test" --text-of 1001)" "and the Next button"
screenshot language-deutsch
on "Installation von Flow Test" --press 1001 --wait-gone >/dev/null
assert_eq "Willkommen bei der Installation von Flow Test." \
  "$(on "Installation von Flow Test" --text-of 1009)" "the greeting comes in the chosen language"
on "Installation von Flow Test" --press 1003 --wait-gone >/dev/null
wait_exit "$BG_PID" 30
assert_eq 1 "$EXIT_CODE" "Cancel on the greeting exits with 1"

# --- the earlier-installation question --------------------------------------------------------
mkdir -p "$drive_c/Flow Old"
wine reg add "$entry" /v InstallLocation /d 'C:\Flow Old' /reg:32 /f >/dev/null 2>&1
make_setup earlier '' $'no_greeting = true\ncompare_versions = true'
# ask_earlier VERSION - the question's text with the installed VERSION, answered No.
ask_earlier() {
  wine reg add "$entry" /v DisplayVersion /d "$1" /reg:32 /f >/dev/null 2>&1
  BRISOLT_ENGINE=$SETUP start_engine
  box_answer "Earlier installation found" 7
  local question=$BOX_TEXT
  box_answer "Flow Test Setup" 1
  wait_exit "$BG_PID" 30
  printf '%s\n' "$question"
}
assert_eq 'An older version of Flow Test is installed in the folder:\r\nC:\\Flow Old\r\n\r\nDo you want to install Flow Test over it?' \
  "$(ask_earlier 1.5)" "an older installed version asks with message 5"
assert_eq 'This version of Flow Test is already installed in the folder:\r\nC:\\Flow Old\r\n\r\nDo you want to install Flow Test over it?' \
  "$(ask_earlier 2.0)" "the same version asks with message 4"
assert_eq 'A newer version of Flow Test is installed in the folder:\r\nC:\\Flow Old\r\n\r\nDo you want to install Flow Test over it?' \
  "$(ask_earlier 3.1)" "a newer installed version asks with message 6"
# Yes installs into the earlier folder without a destination page.
BRISOLT_ENGINE=$SETUP start_engine
box_answer "Earlier installation found" 6
wait_exit "$BG_PID" 60
assert_eq 1 "$EXIT_CODE" "the installation over the earlier one exits with 1"
assert_success "the file went into the earlier folder" test -f "$drive_c/Flow Old/flow.txt"

# --- must uninstall: the batch runs the old uninstaller and this installer again --------------
# The installation above wrote the entry's own commands; the chain prefers
# the quiet one, so both name the stand-in.
for value in UninstallString QuietUninstallString; do
  wine reg add "$entry" /v $value /d 'C:\windows\system32\cmd.exe /c echo removed>C:\flow-uninstalled.txt' \
    /reg:32 /f >/dev/null 2>&1
done
make_setup must '' 'must_uninstall_first = true'
rm -f "$drive_c/flow-uninstalled.txt"
BRISOLT_ENGINE=$SETUP start_engine /a
assert_success "the must-uninstall page shows even in automatic mode" on "Flow Test Setup" --text-of 1009
screenshot must-uninstall
on "Flow Test Setup" --press 1001 --wait-gone >/dev/null
wait_exit "$BG_PID" 30
assert_eq 1 "$EXIT_CODE" "the installer ends after starting the chain"
i=0
while [ ! -f "$drive_c/flow-uninstalled.txt" ] && [ $i -lt 100 ]; do sleep 0.2; i=$((i + 1)); done
assert_success "the chain ran the earlier version's uninstall command" test -f "$drive_c/flow-uninstalled.txt"
# The old entry is still there, so the installer started again asks again.
assert_success "the chain started the installer again" on "Flow Test Setup" --press 1003 --wait-gone
# The batch deletes itself after the installer it started has ended; a
# loaded machine takes longer than an idle one.
i=0
while [ -n "$(find "$drive_c/users" -iname utrri.bat 2>/dev/null)" ] && [ $i -lt 100 ]; do sleep 0.2; i=$((i + 1)); done
assert_success "the batch file deleted itself" test -z "$(find "$drive_c/users" -iname utrri.bat 2>/dev/null)"

# --- applications to close ---------------------------------------------------------------------
wine reg delete "$entry" /reg:32 /f >/dev/null 2>&1
make_setup close '' 'no_greeting = true' $'[[close_app]]\nprogram = "Notepad"\nwindow_class = "Notepad"\nmode = "close"'
start_wine notepad
notepad_pid=$BG_PID
assert_success "Notepad runs" uidriver wait --class Notepad --timeout 30 --caption-text
BRISOLT_ENGINE=$SETUP start_engine
setup_pid=$BG_PID
on "Choose the destination folder" --text-of 1015 >/dev/null
notepad_gone() { ! uidriver wait --class Notepad --timeout 2 >/dev/null 2>&1; }
assert_success "Notepad was closed before the destination page" notepad_gone
BG_PID=$setup_pid
cancel_destination
wait "$notepad_pid" 2>/dev/null || true

e2e_finish
