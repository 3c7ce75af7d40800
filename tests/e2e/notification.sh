#!/usr/bin/env bash
# The notification of an installation's outcome: a product that names an
# address for first installations and another for reinstallations is
# installed twice; each run requests its outcome's address once, with the
# product version in place of "%version%", before the process ends (the
# exit waits for the request). A product without addresses requests
# nothing.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
RECORDER_PID=""
cleanup() {
  [ -n "$RECORDER_PID" ] && kill "$RECORDER_PID" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
start_recorder "$work/requests"
base="http://127.0.0.1:$RECORDER_PORT"

mkdir -p "$work/project"
echo "tool" >"$work/project/tool.txt"
cat >"$work/project/notify.toml" <<TOML
[product]
name = "Notify Tool"
version = "4.2.1"
default_dir = "Notify Tool"
[options]
uninstaller = true
[final]
notify_install = "$base/installed?v=%version%"
notify_reinstall = "$base/again?v=%version%"
notify_upgrade = "$base/upgraded"
[[file]]
source = "tool.txt"
TOML
build_setup "$work/project/notify.toml" "$work/notify.exe"

request_line() { [ -f "$1" ] && head -n 1 "$1" | tr -d '\r'; }

run_setup_auto "$work/notify.exe"
assert_eq 1 "$EXIT_CODE" "the installation ends with exit code 1"
assert_eq "GET /installed?v=4.2.1 HTTP/1.1" "$(request_line "$work/requests/request-1.bin")" \
  "a first installation requests its address with the version, before the process ends"
host=$(grep -ai '^Host:' "$work/requests/request-1.bin" | tr -d '\r')
assert_eq "Host: 127.0.0.1:$RECORDER_PORT" "$host" "the request names the loopback host"

run_setup_auto "$work/notify.exe"
if regcheck exists 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Notify Tool' >/dev/null 2>&1; then
  assert_eq "GET /again?v=4.2.1 HTTP/1.1" "$(request_line "$work/requests/request-2.bin")" \
    "a reinstallation requests the reinstallation address"
else
  # Without the uninstall entry the second run is a first installation again.
  assert_eq "GET /installed?v=4.2.1 HTTP/1.1" "$(request_line "$work/requests/request-2.bin")" \
    "a second first installation requests the first-installation address"
fi
count=$(ls "$work/requests" | grep -c '^request-')
assert_eq 2 "$count" "one request per run"

# Without addresses nothing is requested.
sed -i '/^\[final\]/,/^\[\[file\]\]/{/^notify_/d}' "$work/project/notify.toml"
sed -i 's/^name = "Notify Tool"/name = "Quiet Tool"/; s/^default_dir = "Notify Tool"/default_dir = "Quiet Tool"/' \
  "$work/project/notify.toml"
build_setup "$work/project/notify.toml" "$work/quiet.exe"
run_setup_auto "$work/quiet.exe"
assert_eq 1 "$EXIT_CODE" "the quiet installation ends with exit code 1"
count=$(ls "$work/requests" | grep -c '^request-')
assert_eq 2 "$count" "a product without addresses requests nothing"

e2e_finish
