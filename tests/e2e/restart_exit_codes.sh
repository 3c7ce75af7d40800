#!/usr/bin/env bash
# Restarts and their exit codes. The product leaves a deletion for the next
# restart. With deployment_exit_codes an automatic run never restarts or
# asks (the publisher's ask_before_restart included) and ends with 3010;
# /norestart suppresses the restart and its question for one run, with the
# written code 1 without the option. A run with a window asks the restart
# question: No ends with 3010, Yes restarts and ends with 1641 (3010 when
# Windows refuses the restart). Under Wine a restart runs the pending
# operations, so the deletion is done afterwards.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/exit_codes.bash"
require_installer

# --- a restart is needed: 3010 unless the installer restarts (1641) ---------------------------
restart_toml=$'[[delete]]\npath = "%InstallDir%\\\\stale.txt"\nat_restart = true'
# No uninstall entry: each run with a window is a first installation, with
# the greeting and the destination page.
make_setup restart "" $'deployment_exit_codes = true\nuninstaller = false' "$restart_toml"
make_setup restart_plain "" 'uninstaller = false' "$restart_toml"
make_setup restart_ask "" $'deployment_exit_codes = true\nask_before_restart = true\nuninstaller = false' "$restart_toml"
session='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager'
pending() { regcheck get "$session" PendingFileRenameOperations 2>&1; }
question="Please confirm | The computer must be restarted to finish the installation of Exit Tool. Do you want to restart it now?"

# restart_run SETUP 'ARGS' window|- ANSWER - a run that leaves a deletion for
# the next restart, from a clean pending list. With "window" the wizard is
# walked and the restart question answered with ANSWER (6 Yes, 7 No);
# RUN_CODE and BOXES as run_code gives them.
restart_run() {
  rm -rf "$dir"
  mkdir -p "$dir" && printf 'stale' >"$dir/stale.txt"
  wine reg delete "$session" /v PendingFileRenameOperations /f >/dev/null 2>&1
  start_code "$1" "$2"
  [ "$3" = window ] && walk_wizard
  BOX_PRESS=$4 answer_code
}

# A new Wine session would run the pending operations as a restart does, so
# the prefix's wineserver stays up until the last case, which restarts.
# setup | arguments | window or - | answer to the restart question | code | asked
while IFS='|' read -r setup args window answer code asked; do
  what="$setup ${args:-(no switch)}"
  [ "$window" = window ] && what+=", with a window, answer $answer"
  restart_run "$work/$setup.exe" "$args" "$window" "$answer"
  assert_eq "$code" "$RUN_CODE" "$code: $what"
  if [ "$asked" = yes ]; then
    assert_contains "$BOXES" "$question" "$what: the restart question is asked"
  else
    assert_eq "" "$(grep -F "restart" <<<"$BOXES")" "$what: no restart question"
  fi
  assert_contains "$(pending)" "stale.txt" "$what: no restart: the deletion waits in the pending operations"
  assert_success "$what: ... and the file is still there" test -e "$dir/stale.txt"
done <<'CASES'
restart|/a|-|7|3010|no
restart|/a /norestart|-|7|3010|no
restart_plain|/a /norestart|-|7|1|no
restart_ask|/a|-|7|3010|no
restart||window|7|3010|yes
restart|/norestart|window|7|3010|no
CASES

# --- Yes, but Windows refuses the restart: 3010 --------------------------------------------------
# Wine's ExitWindowsEx starts wineboot to end the session; with wineboot
# disabled for this run the call fails as a refused restart does.
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;wineboot.exe=d" restart_run "$work/restart.exe" "" window 6
assert_eq 3010 "$RUN_CODE" "3010: Yes to the restart question, but the restart was refused"
assert_contains "$BOXES" "$question" "... which was asked"
assert_contains "$(pending)" "stale.txt" "the deletion still waits in the pending operations"
assert_success "... and the file is still there" test -e "$dir/stale.txt"

# --- Yes to the restart question: 1641, and the restart is made ---------------------------------
# Last: the restart ends the Wine session. It runs in a program of its own
# that ExitWindowsEx started, and performs the pending operations.
restart_run "$work/restart.exe" "" window 6
assert_eq 1641 "$RUN_CODE" "1641: Yes to the restart question"
assert_contains "$BOXES" "$question" "... which was asked"
wineserver -w
assert_success "the restart performed the deletion" test ! -e "$dir/stale.txt"
assert_contains "$(pending)" "missing:" "the restart emptied the pending operations"
e2e_finish
