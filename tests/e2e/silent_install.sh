#!/usr/bin/env bash
# A silent installation from start to end: the fixture product is built with
# brisolt-build and installed with /a. The files arrive with their time
# stamps and attributes, Install.LOG carries its header, the installed-file
# lines and the completion line, the /r program runs after the success, and
# the run ends with exit code 1. A product that leaves its installation
# folder empty has the folder removed again.
. "$BRISOLT_LIB"

builder=$BRISOLT_BIN_DIR/brisolt-build
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/silent" "$work/project"
# Fixed source times, so the installed time stamps can be checked exactly.
find "$work/project" -type f -exec touch -d "2021-06-15 10:20:30 UTC" {} +
touch -d "2019-01-02 03:04:05 UTC" "$work/project/settings.ini"
setup=$work/setup.exe
assert_success "build the silent installer" "$builder" build "$work/project/brisolt.toml" \
  --engine "$BRISOLT_ENGINE" -o "$setup"

# The engine is a 32-bit program: on 64-bit Windows its Program Files is the x86 one.
if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then
  program_files='C:\Program Files (x86)'
else
  program_files='C:\Program Files'
fi
install_dir="$program_files\\Silent Tool"

start_engine_raw_setup() {
  BRISOLT_RAW_CMDLINE="\"$(win_path "$1")\" $2" start_wine "$BRISOLT_WIN_BIN_DIR/runraw.exe"
}

# --- the installation ----------------------------------------------------------------
start_engine_raw_setup "$setup" '/a /r:"C:\windows\system32\cmd.exe /c echo ran>C:\ran-after.txt"'
wait_exit "$BG_PID" 90
assert_eq 1 "$EXIT_CODE" "a completed silent installation exits with 1"

listing=$(filelist "$install_dir" | tr -d '\r')
expected=$(printf '%s\n' \
  'docs\	-' \
  'docs\one.txt	16	2021-06-15 10:20:30' \
  'docs\two.txt	49	2021-06-15 10:20:30' \
  'extra\	-' \
  'extra\notes.txt	7	2021-06-15 10:20:30' \
  'readme.txt	55	2021-06-15 10:20:30' \
  'settings.ini	18	2019-01-02 03:04:05' \
  'Uninstall\	-' \
  'Uninstall\Install.LOG' \
  'Uninstall\Uninstall.DAT' \
  'Uninstall\Uninstall.exe')
# Path, size and time of every entry (attributes are checked below); the
# files the installation writes itself by path alone.
actual=$(printf '%s\n' "$listing" | awk -F'\t' '{ if ($2 == "-") print $1 "\t-"; else if ($1 ~ /^Uninstall\\/) print $1; else print $1 "\t" $2 "\t" $4 }')
assert_eq "$expected" "$actual" "installed files with their sizes and time stamps"

attributes_of() { printf '%s\n' "$listing" | awk -F'\t' -v p="$1" '$1 == p { print $3 }'; }
settings_attributes=$(attributes_of 'settings.ini')
assert_eq "0x00000003" "$(printf '0x%08X' $(( settings_attributes & 0x7 )))" \
  "settings.ini is read-only and hidden, not system"
readme_attributes=$(attributes_of 'readme.txt')
assert_eq "0x00000000" "$(printf '0x%08X' $(( readme_attributes & 0x7 )))" \
  "readme.txt has no read-only, hidden or system attribute"

log_file=$(unix_path "$install_dir\\Uninstall\\Install.LOG")
log=$(cat "$log_file" 2>/dev/null)
assert_contains "$log" $'Installation log for: Silent Tool\r\nInstall date: ' "the log opens with the product"
assert_contains "$log" $'\r\nInstall type: New\r\nInstall location: '"$install_dir"$'\r\nInstaller version: 27.0.5\r\nProduct version: 1.2.3\r\nOperating system: ' \
  "header lines in their order"
[[ "$log" == *"Overwriting version:"* ]] && _e2e_fail "a first installation names no overwritten version"
assert_contains "$log" "$install_dir\\docs\\one.txt" "the log names an installed file"
assert_contains "$log" $'Launch on exit: C:\\windows\\system32\\cmd.exe /c echo ran>C:\\ran-after.txt\r\n' \
  "the launch-on-exit command is logged"
[[ "$log" == *"FAILURE SUMMARY"* ]] && _e2e_fail "a successful installation has no failure summary"
assert_contains "$log" $'\r\n\r\nInstallation complete\r' "the log ends with the completion line"
first_line=$(printf '%s' "$log" | head -n 1)
assert_eq $'Installation log for: Silent Tool\r' "$first_line" "a first log has no separator in front"

# The /r program starts without being waited for.
ran=$(unix_path 'C:\ran-after.txt')
for _ in $(seq 1 50); do [ -s "$ran" ] && break; sleep 0.2; done
assert_eq "ran" "$(tr -d '\r\n ' <"$ran" 2>/dev/null)" "the /r program ran after the successful installation"

# --- a product that installs nothing into its folder ------------------------------------
mkdir -p "$work/elsewhere"
echo "elsewhere" >"$work/elsewhere/away.txt"
cat >"$work/elsewhere/brisolt.toml" <<'TOML'
[product]
name = "Elsewhere Tool"
default_dir = "Elsewhere Tool"
[options]
ask_before_restart = true
# Without an uninstaller nothing at all lands in the installation folder.
uninstaller = false
[[file]]
source = "away.txt"
destination = "C:\\elsewhere\\"
TOML
assert_success "build the elsewhere installer" "$builder" build "$work/elsewhere/brisolt.toml" \
  --engine "$BRISOLT_ENGINE" -o "$work/elsewhere.exe"
BRISOLT_ENGINE=$work/elsewhere.exe start_engine /a
wait_exit "$BG_PID" 90
assert_eq 1 "$EXIT_CODE" "exit code of the elsewhere installation"
assert_eq "elsewhere" "$(tr -d '\r' <"$(unix_path 'C:\elsewhere\away.txt')" 2>/dev/null)" "the file went to its explicit destination"
elsewhere_dir=$(unix_path "$program_files\\Elsewhere Tool")
e2e_checks=$((e2e_checks + 1))
if [ -e "$elsewhere_dir" ]; then
  _e2e_fail "the empty installation folder is removed at the end"
  ls -laR "$elsewhere_dir" >&2
else
  echo "ok: the empty installation folder is removed at the end"
fi

# --- the destination from a registry value ---------------------------------------------
mkdir -p "$work/registry"
echo "from the registry" >"$work/registry/reg.txt"
cat >"$work/registry/brisolt.toml" <<'TOML'
[product]
name = "Registry Tool"
default_dir = "HKLM\\Software\\Brisolt Tests\\InstallDir"
[options]
ask_before_restart = true
[[file]]
source = "reg.txt"
TOML
assert_success "build the registry-destination installer" "$builder" build "$work/registry/brisolt.toml" \
  --engine "$BRISOLT_ENGINE" -o "$work/registry.exe"
# Without the value the run ends before anything is installed.
BRISOLT_ENGINE=$work/registry.exe start_engine /a
wait_exit "$BG_PID" 60
assert_eq 1 "$EXIT_CODE" "exit code when the registry value is missing"
mkdir -p "$(unix_path 'C:\from-registry')"
wine reg add 'HKLM\Software\Brisolt Tests' /v InstallDir /d 'C:\from-registry' /reg:32 /f >/dev/null 2>&1
BRISOLT_ENGINE=$work/registry.exe start_engine /a
wait_exit "$BG_PID" 60
assert_eq 1 "$EXIT_CODE" "exit code of the registry-destination installation"
assert_eq "from the registry" "$(tr -d '\r' <"$(unix_path 'C:\from-registry\reg.txt')" 2>/dev/null)" \
  "the file went to the folder the registry names"

# --- an earlier installation found through the uninstall entry -------------------------
earlier='C:\earlier\Silent Tool'
mkdir -p "$(unix_path "$earlier")"
wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Silent Tool' /v InstallLocation \
  /d "$earlier" /reg:32 /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Silent Tool' /v DisplayVersion \
  /d "0.9" /reg:32 /f >/dev/null 2>&1
BRISOLT_ENGINE=$setup start_engine /a '/d:C:\ignored'
wait_exit "$BG_PID" 90
assert_eq 1 "$EXIT_CODE" "exit code of the installation over an earlier one"
assert_eq "notes" "$(tr -d '\r' <"$(unix_path "$earlier\\extra\\notes.txt")" 2>/dev/null)" \
  "the earlier folder wins over /d"
[ -e "$(unix_path 'C:\ignored')" ] && _e2e_fail "the /d folder is not used when an earlier installation exists"
log=$(cat "$(unix_path "$earlier\\Uninstall\\Install.LOG")" 2>/dev/null)
assert_contains "$log" $'\r\nInstall type: Reinstall\r\nInstall location: '"$earlier"$'\r\n' \
  "the log calls it a reinstallation in the earlier folder"
assert_contains "$log" $'\r\nProduct version: 1.2.3\r\nOverwriting version: 0.9\r\n' \
  "the log names the version it overwrote"

# --- an uninstall entry whose folder is gone -------------------------------------------
# Without its folder the earlier installation is not found: a new
# installation, in the /d folder, overwriting no version.
gone='C:\gone\Silent Tool'
wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Silent Tool' /v InstallLocation \
  /d "$gone" /reg:32 /f >/dev/null 2>&1
BRISOLT_ENGINE=$setup start_engine /a '/d:C:\fresh'
wait_exit "$BG_PID" 90
assert_eq 1 "$EXIT_CODE" "exit code of the installation beside a stale uninstall entry"
log=$(cat "$(unix_path 'C:\fresh\Uninstall\Install.LOG')" 2>/dev/null)
assert_contains "$log" $'\r\nInstall type: New\r\nInstall location: C:\\fresh\r\n' \
  "a stale uninstall entry makes no reinstallation"
e2e_checks=$((e2e_checks + 1))
if [[ "$log" == *"Overwriting version:"* ]]; then
  _e2e_fail "a stale uninstall entry names no overwritten version"
else
  echo "ok: a stale uninstall entry names no overwritten version"
fi
wine reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Silent Tool' /reg:32 /f >/dev/null 2>&1

# --- destinations refused without a page -------------------------------------------------
# With error boxes in automatic mode the refusal is shown; nothing is
# installed and the run ends with 1. The root of a missing drive is reported
# as the missing drive.
mkdir -p "$work/refused"
echo "refused" >"$work/refused/r.txt"
cat >"$work/refused/brisolt.toml" <<'TOML'
[product]
name = "Refused Tool"
default_dir = "C:\\refused-default"
[options]
error_boxes_in_automatic_mode = true
ask_before_restart = true
[[file]]
source = "r.txt"
TOML
assert_success "build the refused installer" "$builder" build "$work/refused/brisolt.toml" \
  --engine "$BRISOLT_ENGINE" -o "$work/refused.exe"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
while IFS='|' read -r argument expected; do
  run_setup_auto "$work/refused.exe" "$argument" 60
  assert_eq 1 "$EXIT_CODE" "exit code for $argument"
  assert_contains "$BOXES" "$expected" "$argument is refused: $expected"
done <<'LIST'
/d:Q:\|Drive Q: does not exist.
/d:Q:\Tool|Drive Q: does not exist.
/d:C:\|cannot be installed in the root folder of a drive.
/d:C:|The destination folder is not valid.
/d:C:\a*b|The destination folder is not valid.
/d:C:\a\\b|The destination folder is not valid.
LIST
assert_success "nothing of the refused product was installed" test ! -e "$(unix_path 'C:\refused-default')"

e2e_finish
