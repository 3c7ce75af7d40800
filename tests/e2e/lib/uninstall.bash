# Helpers of the uninstallation end-to-end tests. Source it after
# install.bash.

# require_uninstaller - skips the test unless the engine has its uninstaller.
require_uninstaller() {
  grep -qa "is installed." "$BRISOLT_ENGINE" || e2e_skip "the engine has no uninstaller yet"
}

# uninstall_key NAME - the uninstall key as the 32-bit engine writes it.
uninstall_key() {
  if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then
    printf 'HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s\n' "$1"
  else
    printf 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s\n' "$1"
  fi
}

# run_command_line 'TEXT' - runs the exact Windows command line TEXT (its
# program quoted at its start) until it ends, answering boxes as
# run_setup_auto does (BOXES, EXIT_CODE).
run_command_line() {
  BRISOLT_RAW_CMDLINE="$1" start_wine "$BRISOLT_WIN_BIN_DIR/runraw.exe"
  answer_boxes "${2:-120}"
}

# run_uninstaller SETUP 'ARGS' - runs "SETUP ARGS" (BOXES, EXIT_CODE).
run_uninstaller() { run_command_line "\"$(win_path "$1")\" $2" "${3:-120}"; }

# uninstall_product NAME UNIX_INSTALL_DIR - runs the QuietUninstallString of
# the uninstall entry NAME (BOXES, EXIT_CODE), then waits until the
# uninstaller has removed itself with the folder "Uninstall" it ran from.
uninstall_product() {
  run_command_line "$(regcheck raw "$(uninstall_key "$1")" QuietUninstallString)"
  wait_gone "$2/Uninstall" 30
}

# answer_boxes LIMIT - answers every message box of the program in BG_PID
# (Yes, else OK, else Cancel) until it ends; BOXES gets caption and text of
# each. Each box is read first and then answered by one press that waits for
# it to go, so a box that follows at once is never answered unread.
answer_boxes() {
  local limit=$1 i=0 dump caption text button
  BOXES=""
  while kill -0 "$BG_PID" 2>/dev/null && [ $i -lt "$limit" ]; do
    if dump=$(uidriver wait --class "#32770" --timeout 1 --dump 2>/dev/null); then
      caption=$(awk -F'\t' '$1 == "window" { print $3; exit }' <<<"$dump" | tr -d '\r')
      text=$(awk -F'\t' '$1 == "control" && $2 == 65535 { print $4; exit }' <<<"$dump" | tr -d '\r')
      BOXES+="$caption | $text"$'\n'
      button=2
      grep -qP '^control\t1\tButton\t' <<<"$dump" && button=1
      grep -qP '^control\t6\tButton\t' <<<"$dump" && button=6
      uidriver wait --class "#32770" --timeout 5 --press "$button" --wait-gone >/dev/null 2>&1 || true
    fi
    i=$((i + 1))
  done
  wait_exit "$BG_PID" 20
}

# wait_gone UNIX_PATH SECONDS - waits until the path no longer exists.
wait_gone() {
  local i=0
  while [ -e "$1" ] && [ $i -lt $(($2 * 10)) ]; do sleep 0.1; i=$((i + 1)); done
}

# snapshot DIR - into DIR: the file tree of C: (files with size, attributes
# and time stamp; folders without their time, which changes with every file
# added or removed inside), and the HKLM and HKCU exports as one line per
# value, each prefixed with its key. What Wine changes by itself while
# programs run is left out: temporary folders, logs, the console settings
# that cmd.exe stores, the display driver keys made at every start (the
# display and monitor devices, their classes and the hardware profile; they
# are volatile and come back when the Wine server starts again). A window
# tool runs first: the display devices that Wine registers the first time a
# program of a fresh prefix uses the display are then in the first snapshot
# too.
snapshot() {
  mkdir -p "$1"
  uidriver list >/dev/null 2>&1 || true
  filelist 'C:\' | tr -d '\r' |
    grep -v -i -E '^(windows\\(temp|logs|installer)\\|users\\[^\\]+\\(temp|appdata\\local\\temp)\\)' |
    awk -F'\t' -v OFS='\t' '$2 == "-" { $4 = "" } { print }' >"$1/files"
  local root
  for root in HKLM HKCU; do
    wine reg export "$root" "$(win_path "$1/$root.reg")" /y >/dev/null 2>&1
    iconv -f UTF-16LE -t UTF-8 "$1/$root.reg" 2>/dev/null | tr -d '\r' |
      awk '/^\[/ { key = $0; print key; next } NF { print key " " $0 }' |
      grep -v -i -E '^\[HKEY_CURRENT_USER\\Console|^\[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Video|DriverDateData' |
      grep -v -i -E '^\[HKEY_LOCAL_MACHINE\\Hardware\\DEVICEMAP\\VIDEO|^\[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\(Control\\Class\\\{4D36E96[8E]-|Control\\DeviceClasses\\|Control\\ServiceCurrent\]|Hardware Profiles\\Current\\)|^\[HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters' \
        >"$1/$root.txt"
  done
}

# compare_snapshots BEFORE AFTER PATTERN... - one check: the two snapshots
# differ only in lines that contain one of the patterns (grep -E, no case).
compare_snapshots() {
  local before=$1 after=$2 part diff
  shift 2
  local allowed
  allowed=$(printf '%s|' "$@")
  allowed=${allowed%|}
  diff=""
  for part in files HKLM.txt HKCU.txt; do
    diff+=$(diff "$before/$part" "$after/$part" | grep -E '^[<>]' | grep -v -i -E "$allowed")$'\n'
  done
  e2e_checks=$((e2e_checks + 1))
  diff=$(grep -v "^$" <<<"$diff")
  if [ -z "$diff" ]; then
    echo "ok: the prefix is as before, except what must stay"
    return 0
  fi
  _e2e_fail "the prefix is as before, except what must stay"
  printf '%s\n' "$diff" | head -60 >&2
  return 1
}
