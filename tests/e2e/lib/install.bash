# Helpers of the installation end-to-end tests (overwrite, destinations,
# locked_file, stale_pending, disk_full, shared_counts, large_archive).
# Source it after lib.sh:
#   . "$BRISOLT_LIB"; . "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"

builder=$BRISOLT_BIN_DIR/brisolt-build
# Entry time stamps must come from the files themselves.
unset SOURCE_DATE_EPOCH

# require_installer - skips the test unless the builder and an engine that
# installs archives in automatic mode are built.
require_installer() {
  [ -x "$builder" ] || e2e_skip "brisolt-build is not built"
  [ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"
  # The archive walk's log sentences are in the engine only when the
  # installation sequence calls it.
  grep -qa "is out of date and will be replaced" "$BRISOLT_ENGINE" ||
    e2e_skip "the engine does not run the installation sequence yet"
}

# drive_c - the Unix path of the prefix's C: drive.
drive_c() { printf '%s/drive_c\n' "$WINEPREFIX"; }

# build_setup PROJECT OUT - builds an installer, counting as one check.
build_setup() {
  assert_success "build $(basename "$2")" "$builder" build "$1" --engine "$BRISOLT_ENGINE" -o "$2"
}

# run_setup_auto SETUP 'ARGS' - runs "SETUP /a ARGS" (a raw command line)
# until it exits. Every message box on the way is read and answered: No
# when it has that button (the restart question), else OK. BOXES gets their
# escaped captions and texts, one line each; EXIT_CODE the exit code.
run_setup_auto() {
  local setup=$1 args=${2:-} limit=${3:-240} i=0 out
  BRISOLT_ENGINE=$setup start_engine_raw "/a $args"
  BOXES=""
  while kill -0 "$BG_PID" 2>/dev/null && [ $i -lt "$limit" ]; do
    if out=$(uidriver wait --class "#32770" --timeout 1 --caption-text --text-of 65535 2>/dev/null); then
      BOXES+="${out//$'\n'/ | }"$'\n'
      uidriver wait --class "#32770" --timeout 2 --press 7 --wait-gone >/dev/null 2>&1 ||
        uidriver wait --class "#32770" --timeout 2 --press 1 --wait-gone >/dev/null 2>&1 ||
        uidriver wait --class "#32770" --timeout 2 --press 2 --wait-gone >/dev/null 2>&1 || true
    fi
    i=$((i + 1))
  done
  wait_exit "$BG_PID" 20
}

# install_log UNIX_DIR - the installation log of an installation folder
# (its uninstall data folder "Uninstall"), with CR LF turned into LF.
install_log() {
  local log=$1/Uninstall/Install.LOG
  [ -f "$log" ] || { echo "<no $log>"; return 0; }
  tr -d '\r' <"$log"
}

# assert_log_has LOG LINE WHAT - the log holds LINE as a whole line.
assert_log_has() {
  e2e_checks=$((e2e_checks + 1))
  if grep -qxF -- "$2" <<<"$1"; then
    echo "ok: $3"
    return 0
  fi
  _e2e_fail "$3"
  printf '  missing line: %s\n  log:\n%s\n' "$2" "$(sed 's/^/    /' <<<"$1")" >&2
  return 1
}

# assert_log_lacks LOG TEXT WHAT - no line of the log contains TEXT.
assert_log_lacks() {
  e2e_checks=$((e2e_checks + 1))
  if ! grep -qF -- "$2" <<<"$1"; then
    echo "ok: $3"
    return 0
  fi
  _e2e_fail "$3"
  printf '  unexpected: %s\n' "$(grep -F -- "$2" <<<"$1")" >&2
  return 1
}

# failure_lines LOG - the failure summary at the end of the log (from its
# heading on); empty for a run without failures.
failure_lines() { sed -n '/^\*\*\* FAILURE SUMMARY \*\*\*$/,$p' <<<"$1"; }

# stamp_text 'DATE' - a date as the log writes time stamps (UTC):
# year/month/day hour:minute:second with zero-padded day, minute and second.
stamp_text() { date -u -d "$1" '+%Y/%-m/%d %-H:%M:%S'; }

# make_versioned_dll OUT VERSION - a tiny DLL whose version resource says
# VERSION ("1.2.3" or "1.2.3.4") as its FileVersion string.
make_versioned_dll() {
  local out=$1 version=$2 tmp
  tmp=$(mktemp -d)
  local numbers=${version//./,}
  while [ "$(tr -cd , <<<"$numbers" | wc -c)" -lt 3 ]; do numbers+=",0"; done
  cat >"$tmp/v.rc" <<RC
1 VERSIONINFO
FILEVERSION $numbers
PRODUCTVERSION $numbers
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "FileVersion", "$version"
      VALUE "ProductName", "Brisolt test"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
RC
  printf 'int brisolt_test_value = 1;\n' >"$tmp/v.c"
  i686-w64-mingw32-windres "$tmp/v.rc" -O coff -o "$tmp/v.res.o" &&
    i686-w64-mingw32-gcc -shared -s -o "$out" "$tmp/v.c" "$tmp/v.res.o"
  local rc=$?
  rm -rf "$tmp"
  return $rc
}

# make_shared_dlls_key - creates the SharedDLLs key that Windows always has
# (a fresh Wine prefix lacks it), in the 32-bit view the engine uses.
make_shared_dlls_key() {
  wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs' /f /reg:32 >/dev/null 2>&1 ||
    wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs' /f >/dev/null 2>&1
}

# start_recorder DIR - starts tests/e2e/lib/loopback_recorder.py on a free
# loopback port; RECORDER_PORT is that port, RECORDER_PID its process (kill
# it in the script's clean-up).
start_recorder() {
  mkdir -p "$1"
  python3 "$BRISOLT_SOURCE_DIR/tests/e2e/lib/loopback_recorder.py" "$1" &
  RECORDER_PID=$!
  local i
  for i in $(seq 1 100); do [ -f "$1/port" ] && break; sleep 0.05; done
  RECORDER_PORT=$(cat "$1/port")
}
