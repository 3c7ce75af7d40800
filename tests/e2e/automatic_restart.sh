#!/usr/bin/env bash
# Automatic mode restarts without asking. The product registers a deletion
# for the next restart and does not set ask_before_restart, so the engine
# asks nothing, skips the /r program (the machine is going down) and calls
# the real ExitWindowsEx. Under Wine a restart request ends the session and
# runs the restart tasks at once, among them the pending file operations:
# once the engine and the restart it started are over, the file is gone and
# the pending list is empty. (Wine's restart leaves console programs
# running, so a file held open by one would stay; on Windows a restart ends
# every program first. The locked-file test therefore declines the restart.)
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "tool" >"$work/tool.txt"
cat >"$work/restart.toml" <<'TOML'
[product]
name = "Restart Tool"
default_dir = "C:\\RestartTool"
[options]
always_log = true
[[file]]
source = "tool.txt"
[[delete]]
path = "%InstallDir%\\stale.txt"
at_restart = true
TOML
build_setup "$work/restart.toml" "$work/setup.exe"

dir=$(unix_path 'C:\RestartTool')
mkdir -p "$dir"
printf 'stale' >"$dir/stale.txt"
ran=$(unix_path 'C:\ran-after.txt')

run_setup_auto "$work/setup.exe" '/r:"C:\windows\system32\cmd.exe /c echo ran>C:\ran-after.txt"'
assert_eq 1 "$EXIT_CODE" "exit code of the installation"
assert_eq "" "$BOXES" "automatic mode restarts without a question"
# The restart runs in a program of its own that ExitWindowsEx started.
wineserver -w

assert_eq "tool" "$(tr -d '\r' <"$dir/tool.txt" 2>/dev/null)" "the product file is installed"
log=$(install_log "$dir")
assert_log_has "$log" "File \"C:\\RestartTool\\stale.txt\" will be deleted after rebooting." "the deletion waits for the restart"
assert_log_has "$log" "Launch on exit: C:\\windows\\system32\\cmd.exe /c echo ran>C:\\ran-after.txt" "the /r program is named"
assert_success "the restart performed the deletion" test ! -e "$dir/stale.txt"
pending=$(regcheck get 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager' PendingFileRenameOperations 2>&1)
assert_contains "$pending" "missing:" "the restart emptied the pending operations"
assert_success "the /r program does not run when the machine restarts" test ! -e "$ran"
e2e_finish
