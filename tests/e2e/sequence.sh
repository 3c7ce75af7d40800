#!/usr/bin/env bash
# The whole installation sequence on one product that uses every kind of step
# this engine runs: the restore point, folder rights, the uninstall data
# folder, a conditional deletion, plain and shared files, the pending-rename
# clean-up, the shared-file counts, the notification of the outcome to a
# loopback server, the log, the removal of empty folders and the /r
# program. The log shows the steps in their order, and the progress
# percentages (recorded by the engine probe, a test build of the engine)
# rise through the fixed milestones in order.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"

probe=$BRISOLT_WIN_BIN_DIR/engine-probe.exe
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$probe" ] || e2e_skip "the engine probe is not built"

work=$(mktemp -d)
RECORDER_PID=""
cleanup() {
  [ -n "$RECORDER_PID" ] && kill "$RECORDER_PID" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
start_recorder "$work/requests"

if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then
  program_files='C:\Program Files (x86)'
else
  program_files='C:\Program Files'
fi
install_dir="$program_files\\Sequence Tool"
dir=$(unix_path "$install_dir")
mkdir -p "$dir"
echo "stale" >"$dir/stale.tmp"

mkdir -p "$work/project"
echo "tool" >"$work/project/tool.txt"
echo "shared" >"$work/project/common.dll"
cat >"$work/project/sequence.toml" <<TOML
[product]
name = "Sequence Tool"
version = "3.1"
default_dir = "Sequence Tool"
[options]
uninstaller = true
always_log = true
log_installed_files = true
restore_point = true
grant_folder_rights = true
ask_before_restart = true
[final]
notify_install = "http://127.0.0.1:$RECORDER_PORT/installed?v=%version%"
[[file]]
source = "tool.txt"
[[file]]
source = "common.dll"
type = "shared"
[[delete]]
path = "*.tmp"
TOML
assert_success "build the sequence probe" "$builder" build "$work/project/sequence.toml" --engine "$probe" \
  -o "$work/setup.exe"

# Windows keeps the shared-file counts under this key; a fresh prefix lacks it.
make_shared_dlls_key
export BRISOLT_PROBE=sequence
export BRISOLT_PROBE_PROGRESS=$(win_path "$work/progress.txt")
BRISOLT_ENGINE=$work/setup.exe start_engine_raw '/a /r:"C:\windows\system32\cmd.exe /c echo ran>C:\sequence-ran.txt"'
wait_exit "$BG_PID" 120
assert_eq 1 "$EXIT_CODE" "the installation ends with exit code 1"

log=$(install_log "$dir")
printf '%s\n' "$log" | sed 's/^/  log: /'
# Each step's first line, in the written order.
# The folder holds the stale file before the run, so the rights step says
# that it leaves a folder alone that this run did not create.
steps=("Creating restore point..." "Rights not granted to directory \"$install_dir\": it existed before this installation." "Deleted file: $install_dir\\stale.tmp"
       "tool.txt >>> $install_dir\\tool.txt" "common.dll >>> " "Launch on exit: ")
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
shared=$(regcheck values 'HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs' | grep -cF 'Sequence Tool\\common.dll')
assert_eq 1 "$shared" "the shared file is counted"

# The progress percentages: never falling, and every milestone in order.
progress=$(tr -d '\r' <"$work/progress.txt" | tr '\n' ' ')
echo "progress: $progress"
assert_success "the percentages never fall" python3 -c '
import sys
p = [int(x) for x in sys.argv[1].split()]
sys.exit(0 if p == sorted(p) else 1)' "$progress"
milestones=$(tr -d '\r' <"$work/progress.txt" | grep -xE '1|2|21|26|27|91|92|93|95|97|98|99' | uniq | tr '\n' ' ')
assert_eq "1 2 21 26 27 91 92 93 95 97 98 99 " "$milestones" "the fixed percentages of the sequence, in order"
walk=$(tr -d '\r' <"$work/progress.txt" | awk '$1 >= 28 && $1 < 90' | wc -l)
assert_success "the archive walk reports between 28 and 90 ($walk values)" test "$walk" -ge 1

assert_eq "GET /installed?v=3.1 HTTP/1.1" "$(head -n 1 "$work/requests/request-1.bin" 2>/dev/null | tr -d '\r')" \
  "the outcome's notification was requested before the process ended"
ran=$(unix_path 'C:\sequence-ran.txt')
for _ in $(seq 1 50); do [ -s "$ran" ] && break; sleep 0.2; done
assert_success "the /r program ran after the successful installation" test -s "$ran"

e2e_finish
