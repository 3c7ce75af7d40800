#!/usr/bin/env bash
# The whole installation sequence on one product that uses every kind of step
# this engine runs: the restore point, folder rights, the uninstall data
# folder, the pre-installation batch, a conditional deletion, plain and
# shared files, a font, the pending-rename clean-up, the shared-file counts,
# a COM server, a type library and a driver package, shortcuts, the readme
# file, a registry value, an association, a firewall exception, the PATH,
# the uninstall information, the post-installation batch, the notification
# of the outcome to a loopback server, the log, the installation-exit batch
# and the /r program.
# The log shows the steps in their order; the progress percentages
# (recorded by the engine probe, a test build of the engine) rise through
# the fixed milestones in order, and at each milestone the probe records
# which of the steps' results exist, so each result must appear between the
# two milestones around its step. Then the uninstaller (the probe's copy)
# takes everything back in its own order, requests the uninstall
# notification, and the prefix is as it was before the installation.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/uninstall.bash"

probe=$BRISOLT_WIN_BIN_DIR/engine-probe.exe
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$probe" ] || e2e_skip "the engine probe is not built"
command -v i686-w64-mingw32-widl >/dev/null || assert_success "widl is installed (scripts/install-deps.sh)" false

work=$(mktemp -d)
RECORDER_PID=""
cleanup() {
  [ -n "$RECORDER_PID" ] && kill "$RECORDER_PID" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
start_recorder "$work/requests"
private_desktop
# Wine's menu builder would copy every link into the host's menus (outside
# the prefix); the engine's part is the link itself.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
# Windows keeps the shared-file counts under this key; a fresh prefix lacks it.
make_shared_dlls_key

if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then
  program_files='C:\Program Files (x86)'
else
  program_files='C:\Program Files'
fi
install_dir="$program_files\\Sequence Tool"
# The shared folder is named after the publisher.
shared_dir="$program_files\\Common Files\\Brisolt Tests"
dir=$(unix_path "$install_dir")
mkdir -p "$dir"
echo "stale" >"$dir/stale.tmp"

# --- the product -----------------------------------------------------------------
fixtures=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures
clsid='{B7A3C1D2-5E6F-4A8B-9C0D-1E2F3A4B5C6D}'
libid='{C4D5E6F7-0A1B-4C2D-8E3F-405162738495}'
mkdir -p "$work/project"
echo "tool" >"$work/project/tool.txt"
echo "shared" >"$work/project/common.dll"
cp "$fixtures/shortcuts/viewer.exe" "$fixtures/components/brisolt_test.inf" "$work/project/"
echo "Read me." >"$work/project/readme.txt"
cp "$BRISOLT_WIN_BIN_DIR/fixtures/comserver.dll" "$work/project/server.dll"
assert_success "compile the type library" \
  i686-w64-mingw32-widl -t -o "$work/project/types.tlb" "$fixtures/components/brisolt_types.idl"
# A font the host does not have: DejaVu Sans with its family renamed in place.
python3 - "$work/project/SeqToolSans.ttf" <<'PY'
import sys
data = open('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', 'rb').read()
old, new = 'DejaVu Sans', 'SeqToolSans'
data = data.replace(old.encode(), new.encode()).replace(old.encode('utf-16-be'), new.encode('utf-16-be'))
open(sys.argv[1], 'wb').write(data)
PY
cat >"$work/project/sequence.toml" <<TOML
[product]
name = "Sequence Tool"
version = "3.1"
publisher = "Brisolt Tests"
default_dir = "Sequence Tool"
start_menu = "Sequence Tool"
registry_key = "Brisolt Tests\\\\Sequence Tool"
[options]
uninstaller = true
always_log = true
log_installed_files = true
restore_point = true
grant_folder_rights = true
ask_before_restart = true
add_to_path = true
readme_files = true
[texts]
readme = "readme.txt"
[batches]
pre_install = { text = "echo pre-installation batch", log = true }
post_install = { text = "echo post-installation batch\r\nif exist \"%UninstallDir%\\\\Uninstall.DAT\" echo the uninstall data is written", log = true }
install_exit = "if exist \"%UninstallDir%\\\\Install.LOG\" echo the log is written>C:\\\\sequence-exit.txt"
uninstall_before = "echo before>C:\\\\sequence-uninstall-before.txt"
uninstall_after = "echo after>C:\\\\sequence-uninstall-after.txt"
[final]
notify_install = "http://127.0.0.1:$RECORDER_PORT/installed?v=%version%"
notify_uninstall = "http://127.0.0.1:$RECORDER_PORT/uninstalled?v=%version%"
[[file]]
source = "tool.txt"
[[file]]
source = "common.dll"
type = "shared"
[[file]]
source = "viewer.exe"
desktop_shortcut = true
start_menu_shortcut = true
shortcut_name = "Viewer"
[[file]]
source = "server.dll"
type = "com"
destination = "%InstallDir%\\\\com\\\\"
[[file]]
source = "types.tlb"
type = "typelib"
destination = "%InstallDir%\\\\com\\\\"
[[file]]
source = "SeqToolSans.ttf"
type = "font"
font_name = "SeqToolSans (TrueType)"
[[file]]
source = "brisolt_test.inf"
type = "driver"
[[delete]]
path = "*.tmp"
[[registry]]
key = "HKLM\\\\Software\\\\Brisolt Tests\\\\Sequence Tool"
name = "Folder"
data = "%InstallDir%"
[[association]]
extension = "brsq"
label = "Brisolt.SequenceDoc"
command = "\"%InstallDir%\\\\viewer.exe\" \"%1\""
[[firewall]]
port = 8081
name = "Sequence Server"
TOML
assert_success "build the sequence probe" "$builder" build "$work/project/sequence.toml" --engine "$probe" \
  -o "$work/setup.exe"

# --- what the probe watches ----------------------------------------------------------
# name, then the item (a file or folder, or a registry key/value as the probe
# reads it in the engine's own registry view).
desktop="$(wine cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r')\\Desktop"
programs="$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs"
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sequence Tool'
watched=(
  "data-folder	$install_dir\\Uninstall"
  "shared-folder	$shared_dir"
  "stale-file	$install_dir\\stale.tmp"
  "file	$install_dir\\tool.txt"
  "font	HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts@SeqToolSans (TrueType)"
  "shared-count	HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs@$shared_dir\\common.dll"
  "com-class	HKCR\\CLSID\\$clsid\\InprocServer32"
  "type-library	HKCR\\TypeLib\\$libid"
  "driver	C:\\windows\\inf\\brisolt_test.inf"
  "desktop-link	$desktop\\Viewer.LNK"
  "start-menu	$programs\\Sequence Tool"
  "readme	$install_dir\\readme.txt"
  "registry-value	HKLM\\Software\\Brisolt Tests\\Sequence Tool@Folder"
  "association	HKCR\\.brsq"
  "path	HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment@Path~$install_dir"
  "uninstall-entry	$entry"
  "log	$install_dir\\Uninstall\\Install.LOG"
)
BRISOLT_PROBE_WATCH=$(printf '%s\n' "${watched[@]}" | cut -f2 | paste -sd'|')
export BRISOLT_PROBE_WATCH BRISOLT_PROBE=sequence
names=$(printf '%s\n' "${watched[@]}" | cut -f1 | paste -sd' ')

# check_order FILE WHAT TABLE - TABLE lines "name old new last first": the
# watched item NAME is in state OLD (0 absent, 1 present) at every
# percentage up to LAST and in state NEW from FIRST on ("-": no such bound).
# One check per line.
check_order() {
  local file=$1 what=$2 name old new last first result
  while read -r name old new last first; do
    [ -n "$name" ] || continue
    result=$(python3 - "$file" "$names" "$name" "$old" "$new" "$last" "$first" <<'PY'
import sys
path, names, name, old, new, last, first = sys.argv[1:]
index = names.split().index(name)
bad = []
for line in open(path).read().split('\n'):
    if not line.strip():
        continue
    percent, states = line.split()
    percent, state = int(percent), states[index]
    if last != '-' and percent <= int(last) and state != old:
        bad.append('%d:%s' % (percent, state))
    if first != '-' and percent >= int(first) and state != new:
        bad.append('%d:%s' % (percent, state))
print(' '.join(bad))
PY
)
    assert_eq "" "$result" "$what: '$name' goes from $old to $new after $last and by $first"
  done <<<"$3"
}

snapshot "$work/before"

# --- the installation ---------------------------------------------------------------------
export BRISOLT_PROBE_PROGRESS=$(win_path "$work/progress.txt")
BRISOLT_ENGINE=$work/setup.exe start_engine_raw '/a /r:"C:\windows\system32\cmd.exe /c copy C:\sequence-exit.txt C:\sequence-ran.txt"'
wait_exit "$BG_PID" 120
assert_eq 1 "$EXIT_CODE" "the installation ends with exit code 1"

log=$(install_log "$dir")
printf '%s\n' "$log" | sed 's/^/  log: /'
# Each step's first line, in the written order.
# The folder holds the stale file before the run, so the rights step says
# that it leaves a folder alone that this run did not create.
steps=("Creating restore point..." "Rights not granted to directory \"$install_dir\": it existed before this installation."
       "Running Pre-Installation Batch..." "pre-installation batch" "Deleted file: $install_dir\\stale.tmp"
       "tool.txt >>> $install_dir\\tool.txt" "common.dll >>> "
       "Registering COM File \"$install_dir\\com\\server.dll\"...OK"
       "Registering Type Library \"$install_dir\\com\\types.tlb\"...OK"
       "Installing driver \"$install_dir\\brisolt_test.inf\"...OK"
       "Desktop Shortcut(Viewer) >>> " "Added firewall exception: TCP port 8081"
       "Running Post-Installation Batch..." "post-installation batch" "the uninstall data is written"
       "Launch on exit: ")
last=0
for step in "${steps[@]}"; do
  line=$(grep -nF -- "$step" <<<"$log" | head -n 1 | cut -d: -f1)
  if [ -z "$line" ]; then
    _e2e_fail "the log has the step '$step'"
    continue
  fi
  assert_success "'$step' comes after the step before it (line $line > $last)" test "$line" -gt "$last"
  last=$line
done
assert_success "the stale file is gone" test ! -e "$dir/stale.tmp"
assert_log_lacks "$log" "FAILURE SUMMARY" "every step succeeded"
shared=$(regcheck values 'HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs' | grep -cF 'Brisolt Tests\\common.dll')
assert_eq 1 "$shared" "the shared file is counted"

# The progress percentages: never falling, and every milestone in order.
progress=$(tr -d '\r' <"$work/progress.txt" | cut -d' ' -f1 | tr '\n' ' ')
echo "progress: $progress"
tr -d '\r' <"$work/progress.txt" | sed 's/^/  states: /'
assert_success "the percentages never fall" python3 -c '
import sys
p = [int(x) for x in sys.argv[1].split()]
sys.exit(0 if p == sorted(p) else 1)' "$progress"
milestones=$(tr -d '\r' <"$work/progress.txt" | cut -d' ' -f1 | grep -xE '1|2|21|26|27|91|92|93|95|97|98|99' | uniq | tr '\n' ' ')
assert_eq "1 2 21 26 27 91 92 93 95 97 98 99 " "$milestones" "the fixed percentages of the sequence, in order"
walk=$(tr -d '\r' <"$work/progress.txt" | awk '$1 >= 28 && $1 < 90' | wc -l)
assert_success "the archive walk reports between 28 and 90 ($walk values)" test "$walk" -ge 1

# Where each step's result appears: absent up to the milestone before its
# step, present from the milestone after it. The uninstall entry and the
# log come after the last percentage (the post-installation batch and the
# installation-exit batch saw them).
tr -d '\r' <"$work/progress.txt" >"$work/install-states.txt"
check_order "$work/install-states.txt" install "
data-folder 0 1 1 2
shared-folder 0 1 1 2
stale-file 1 0 26 27
file 0 1 27 91
font 0 1 27 91
shared-count 0 1 92 93
com-class 0 1 93 95
type-library 0 1 93 95
driver 0 1 93 95
desktop-link 0 1 95 97
start-menu 0 1 95 97
readme 0 1 97 98
registry-value 0 1 98 99
association 0 1 98 99
path 0 1 98 99
uninstall-entry 0 - 99 -
log 0 - 99 -"
assert_eq "REG_SZ	${install_dir//\\/\\\\}\\\\com\\\\server.dll" "$(regcheck get "HKCR\\CLSID\\$clsid\\InprocServer32" @)" \
  "the COM server is registered"

assert_eq "GET /installed?v=3.1 HTTP/1.1" "$(head -n 1 "$work/requests/request-1.bin" 2>/dev/null | tr -d '\r')" \
  "the outcome's notification was requested before the process ended"
assert_eq "the log is written" "$(tr -d '\r' <"$(drive_c)/sequence-exit.txt" 2>/dev/null | sed 's/ *$//')" \
  "the installation-exit batch ran after the log was written"
ran=$(unix_path 'C:\sequence-ran.txt')
for _ in $(seq 1 50); do [ -s "$ran" ] && break; sleep 0.2; done
assert_success "the /r program ran after the installation-exit batch" test -s "$ran"
rm -f "$(drive_c)/sequence-exit.txt" "$ran"

# --- the uninstallation ------------------------------------------------------------
quiet=$(regcheck raw "$(uninstall_key 'Sequence Tool')" QuietUninstallString)
assert_contains "$quiet" '" /a /u:"Sequence Tool"' "the quiet command names the product"
export BRISOLT_PROBE_PROGRESS=$(win_path "$work/uninstall-progress.txt")
run_command_line "$quiet"
assert_eq 0 "$EXIT_CODE" "the uninstallation succeeds"
[ -n "$BOXES" ] && printf '  box: %s\n' "$BOXES"
tr -d '\r' <"$work/uninstall-progress.txt" | sed 's/^/  states: /'
tr -d '\r' <"$work/uninstall-progress.txt" >"$work/uninstall-states.txt"
# The reverse order: associations (1), fonts (3), shared files with their
# registrations (5), files and shortcuts (10 to 92), the Start-menu folder
# (before 95), registry (95), firewall (96), drivers (97, gone by 98), then
# at the end (98) the PATH and the entry.
check_order "$work/uninstall-states.txt" uninstall "
association 1 0 1 3
font 1 0 3 5
com-class 1 0 5 10
type-library 1 0 5 10
file 1 0 10 92
desktop-link 1 0 10 92
readme 1 0 10 92
start-menu 1 0 93 95
registry-value 1 0 95 96
driver 1 0 97 98
path 1 0 98 100
uninstall-entry 1 0 98 100"
assert_eq "GET /uninstalled?v=3.1 HTTP/1.1" "$(head -n 1 "$work/requests/request-2.bin" 2>/dev/null | tr -d '\r')" \
  "the uninstall notification was requested"
for batch in before after; do
  assert_success "the uninstall batch '$batch' ran" test -f "$(drive_c)/sequence-uninstall-$batch.txt"
  rm -f "$(drive_c)/sequence-uninstall-$batch.txt"
done
assert_success "the folder made for the COM server and the type library is gone" test ! -e "$dir/com"
wait_gone "$dir/Uninstall" 30
assert_success "the uninstall data folder is gone with the uninstaller" test ! -e "$dir/Uninstall"

snapshot "$work/after"
# What stays: the stale file the installation deleted; the installation
# folder, which held only that file before and which the uninstaller removes
# once it is empty; the shared items' counts (now 0); what the system's
# internet functions keep after the notifications (their cookie index and
# proxy setting); the precompiled copy of the driver's INF that Wine's setup
# functions leave when the INF is uninstalled (Windows removes it with the INF).
compare_snapshots "$work/before" "$work/after" \
  "^< Program Files( \(x86\))?\\\\Sequence Tool\\\\(stale\.tmp)?"$'\t' \
  'SharedDLLs\] ".*\\\\(common\.dll|server\.dll|types\.tlb)"=dword:00000000' \
  '\\INetCookies\\index\.dat' 'Internet Settings\] "ProxyEnable"=dword:00000000' '^> windows\\inf\\brisolt_test\.pnf'
e2e_finish
