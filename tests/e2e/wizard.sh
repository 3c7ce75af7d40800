#!/usr/bin/env bash
# The interactive installation as a person walks it: the fixture product is
# built and started without /a, and the UI driver reads and answers every
# page in turn (greeting, licence, readme, destination with Browse and two
# refusals, Start menu with Browse and a refused name, progress, finish with
# its check boxes). Browse opens the shell's folder browser with the edit's
# folder selected (the selection is requested again 400 ms later), and OK
# there puts the chosen folder into the edit.
# The installation then completes, the finish page's boxes act (the program
# runs), and a second run cancelled on the licence page leaves nothing.
# Screenshots of every page go to build/screenshots/.
. "$BRISOLT_LIB"

builder=$BRISOLT_BIN_DIR/brisolt-build
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
setup=$work/setup.exe
assert_success "build the wizard installer" "$builder" build \
  "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/wizard/brisolt.toml" --engine "$BRISOLT_ENGINE" -o "$setup"
# The pages' captions: the header (greeting), else the page's sub-title.
caption="Wizard Test Setup"

# page ACTIONS... - waits for the page with the caption $caption and runs
# the driver's actions on it.
page() { uidriver wait --class "#32770" --caption "$caption" --timeout 30 "$@"; }
# next - presses Next on the current page and waits until it is gone.
next() { page --press 1001 --wait-gone >/dev/null; }
# browse FOLDER - types FOLDER into the page's edit, presses Browse, and
# accepts the folder browser's selection after a second (past the repeated
# selection request); BROWSER_TEXTS has the browser's controls.
browse() {
  page --set-text 1015 "$1" --press 1013 >/dev/null
  local browser=(uidriver wait --class "#32770" --caption "Browse for Folder" --timeout 30)
  BROWSER_TEXTS=$("${browser[@]}" --dump)
  sleep 1
  "${browser[@]}" --press 1 --wait-gone >/dev/null
}

drive_c=$WINEPREFIX/drive_c
rm -f "$drive_c/wizard-ran.txt"
BRISOLT_ENGINE=$setup start_engine

# --- greeting ----------------------------------------------------------------------
greeting=$(page --text-of 1009)
assert_contains "$greeting" "Welcome to the setup of Wizard Test." "the greeting shows message 1 with the product"
assert_eq "&Next >" "$(page --text-of 1001)" "Next takes message 48"
assert_success "the installer window is there" uidriver wait --class "SEA Window Class" --caption "Wizard Test" --timeout 5
screenshot greeting
next

# --- licence: UTF-16 text, macros replaced, shown up to the cut-off surrogate --------
licence=$(page --raw-text-of 1005; echo .)
licence=${licence%.}
assert_eq $'Licence of Wizard Test\r\n\r\nYou may use this program. Grüße, été.\r\n' "$licence" \
  "the UTF-16 licence is shown with its macros, up to its last valid unit"
screenshot licence
next

# --- readme: an ANSI text with LF line ends --------------------------------------------
assert_eq 'Read me first.\r\nSecond line of Wizard Test.\r\n' "$(page --text-of 1005)" "the readme page"
next

# --- destination -----------------------------------------------------------------------
caption="Choose the destination folder"
if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then default='C:\Program Files (x86)\Wizard Test'; else default='C:\Program Files\Wizard Test'; fi
assert_eq "$(escape_text "$default")" "$(page --text-of 1015)" "the destination page offers the default folder"
assert_contains "$(page --text-of 1036)" "Space required: " "the required space is shown"
assert_contains "$(page --text-of 1037)" "Space available: " "the free space of the drive is shown"
screenshot destination
browse 'c:\WINDOWS\system32\'
assert_contains "$BROWSER_TEXTS" "Setup will install Wizard Test in the folder below." "the browser shows message 11"
assert_eq 'C:\\windows\\system32' "$(page --text-of 1015)" "OK in the browser puts the folder it opened at into the edit"
page --set-text 1015 'C:\bad*name' --press 1001 --wait-gone >/dev/null
box_answer "Error" 1
assert_eq 'The destination folder is not valid. Please type a full path such as C:\\Programs\\Wizard Test.\r\n\r\nC:\\bad*name' \
  "$BOX_TEXT" "a path with * is refused with message 14 and the path"
page --set-text 1015 'C:\' --press 1001 --wait-gone >/dev/null
box_answer "Error" 1
assert_eq "Wizard Test cannot be installed in the root folder of a drive. Please choose a folder." "$BOX_TEXT" \
  "a drive root is refused with message 17"
page --set-text 1015 'C:\Wizard Test' --press 1001 --wait-gone >/dev/null

# --- Start menu --------------------------------------------------------------------------
caption="Choose the Start-menu folder"
assert_eq "Brisolt Tests\\\\Wizard Test" "$(page --text-of 1015)" "the Start-menu page offers publisher\\name"
# The Start-menu browser is rooted at the programs menu. Wine's browser does
# not select a folder below a root other than the desktop, so Cancel is
# what is pressed there: the edit keeps its text.
page --set-text 1015 'Wizard Tests' --press 1013 >/dev/null
browser=(uidriver wait --class "#32770" --caption "Browse for Folder" --timeout 30)
assert_contains "$("${browser[@]}" --dump)" "Choose the Start-menu folder for the shortcuts of Wizard Test" \
  "the Start-menu browser shows message 88"
assert_eq "Programs" "$("${browser[@]}" --text-of 14149)" "it is rooted at the programs menu"
"${browser[@]}" --press 2 --wait-gone >/dev/null
assert_eq "Wizard Tests" "$(page --text-of 1015)" "Cancel in the browser leaves the edit alone"
page --set-text 1015 'Bad|Name' >/dev/null
assert_eq 0 "$(page --enabled 1001)" "Next is disabled while the folder holds a forbidden character"
page --set-text 1015 'Wizard Tests\Tools' >/dev/null
assert_eq 1 "$(page --enabled 1001)" "Next is enabled again for an allowed folder"
assert_eq "&Install" "$(page --text-of 1001)" "the last page before the installation says message 90"
screenshot start-menu
next

# --- finish --------------------------------------------------------------------------------
finish_prompt=$(uidriver wait --class "#32770" --caption "Installation complete" --timeout 60 --text-of 1009)
assert_eq "Wizard Test has been installed on your computer." "$finish_prompt" "the finish page shows message 42"
fin() { uidriver wait --class "#32770" --caption "Installation complete" --timeout 10 "$@"; }
assert_eq "Run Wizard Test" "$(fin --text-of 1025)" "the run box shows message 84"
assert_eq 1 "$(fin --checked 1025)" "the run box starts checked (check_run_program)"
assert_eq 0 "$(fin --checked 1023)" "the open box starts unchecked"
screenshot finish
# A click checks the open box and a second one clears it again: Wine's shell
# cannot open a text file in this prefix ("File not found" from
# ShellExecute), so the run program box is the action that is checked.
fin --click 1023 >/dev/null
assert_eq 1 "$(fin --checked 1023)" "a click checks the open box"
fin --click 1023 >/dev/null
assert_eq 0 "$(fin --checked 1023)" "a second click clears it"
fin --press 1001 --wait-gone >/dev/null
wait_exit "$BG_PID" 60
assert_eq 1 "$EXIT_CODE" "the interactive installation exits with 1"
assert_success "the file is installed" test -f "$drive_c/Wizard Test/hello.txt"
sleep 1
assert_success "the checked run box ran the program" test -f "$drive_c/wizard-ran.txt"
log=$(tr -d '\r' <"$drive_c/Wizard Test/Uninstall/Install.LOG" 2>/dev/null)
assert_contains "$log" "Wizard Test" "Install.LOG is written"

# --- cancel on the licence page ----------------------------------------------------------------
rm -rf "$drive_c/Wizard Test"
caption="Wizard Test Setup"
BRISOLT_ENGINE=$setup start_engine
next
page --press 1003 --wait-gone >/dev/null
box_answer "Wizard Test Setup" 1
assert_eq "The installation of Wizard Test was cancelled." "$BOX_TEXT" "Cancel shows message 98"
wait_exit "$BG_PID" 30
assert_eq 1 "$EXIT_CODE" "a cancelled installation exits with 1"
assert_success "a cancelled installation leaves nothing" test ! -e "$drive_c/Wizard Test"

e2e_finish
