#!/usr/bin/env bash
# The crash reporter, on the engine probe (a test build of the engine that
# crashes on request; the shipped engine cannot): an access violation on
# write and on read, a stack overflow and a library fault each put the
# report into Install.LOG and show the "Illegal Operation" dialog. "Copy
# Report" puts the report on the clipboard and keeps the dialog open;
# "Inform Us" posts the form byte for byte to a loopback server; "Exit"
# sends nothing. A breakpoint is not reported. Without a destination the
# dialog offers no "Inform Us". An https destination gets a TLS connection
# (the system's internet functions), never readable text.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"

probe=$BRISOLT_WIN_BIN_DIR/engine-probe.exe
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$probe" ] || e2e_skip "the engine probe is not built"

work=$(mktemp -d)
RECORDER_PID=""
tls_pid=""
cleanup() {
  [ -n "$RECORDER_PID" ] && kill "$RECORDER_PID" 2>/dev/null
  [ -n "$tls_pid" ] && kill "$tls_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
start_recorder "$work/requests"

if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then
  program_files='C:\Program Files (x86)'
else
  program_files='C:\Program Files'
fi
# An unhandled breakpoint goes to Wine's debugger; keep its dialog away.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1

mkdir -p "$work/project"
echo "tool" >"$work/project/tool.txt"
write_project() {  # NAME CRASH_SECTION
  cat >"$work/project/$1.toml" <<TOML
[product]
name = "$1"
version = "1.0"
publisher = "Probe Publisher"
default_dir = "$1"
[options]
uninstaller = true
[[file]]
source = "tool.txt"
$2
TOML
}
write_project "Crash Tool" "[crash_report]
url = \"http://127.0.0.1:$RECORDER_PORT/cgi/formmail.php\"
sender = \"crash@brisolt.test\"
header = \" X-Brisolt-Route: 2 \"
maker = \"Brisolt Tests\"
label = \"E2E\""
write_project "Quiet Crash" ""
assert_success "build the reporting probe" "$builder" build "$work/project/Crash Tool.toml" \
  --engine "$probe" -o "$work/setup.exe"
assert_success "build the probe without a destination" "$builder" build "$work/project/Quiet Crash.toml" \
  --engine "$probe" -o "$work/quiet.exe"

dialog=(--class "#32770" --caption "Illegal Operation")
start_probe() {  # SETUP KIND
  export BRISOLT_PROBE=$2
  BRISOLT_ENGINE=$1 start_engine_raw "/a"
}
requests() { ls "$work/requests" | grep -c '^request-' || true; }
log_of() { tr -d '\r' <"$(unix_path "$program_files\\$1\\Uninstall\\Install.LOG")" 2>/dev/null; }

# --- an access violation on write: copy, then inform ------------------------------
start_probe "$work/setup.exe" write
uidriver wait "${dialog[@]}" --timeout 60 --raw-text-of 2703 >"$work/report.txt"
report=$(cat "$work/report.txt")
assert_success "the dialog shows a report" test -s "$work/report.txt"
assert_contains "$report" $'Exception: ACCESS_VIOLATION\r\nProduct: Brisolt Setup 27.0.5 E2E\r\nException code: C0000005\r\nAddress: ' \
  "the report opens with the exception, the product and the code"
assert_contains "$report" $'\r\nRead/write: write\r\nMemory address: 00000010\r\n' "a write access names the address"
assert_contains "$report" $'\r\nModule: '"$(win_path "$work/setup.exe")"$'\r\n' "the faulting module is named"
assert_contains "$report" ' setup.exe+0x' "the call stack names frames of the program"
for part in $'\r\nThread ID: ' $'\r\nOS: ' $'\r\nLocale: 0x' $'\r\nCPU Registers:\r\nFlags: ' $'\r\n   SS: ' \
    $'\r\n\r\nModules:\r\n' $'\r\nCall Stack:\r\n'; do
  assert_contains "$report" "$part" "the report has '$(escape_text "$part")'"
done
message=$(uidriver wait "${dialog[@]}" --text-of 2702)
assert_eq 'We apologize for the inconvenience, but the program has performed an illegal operation and must close.  Please report this problem to Brisolt Tests by clicking the "Inform Us" button below.' \
  "$message" "the dialog's message names the maker"
labels=$(uidriver wait "${dialog[@]}" --text-of 2700 --text-of 2704 --text-of 2701 --text-of 2706 --text-of 2708)
assert_eq $'Inform Us\nCopy Report\nExit\nPlease enter your email address.  This is optional but recommended because reproducing the crash may require a few questions.\nComments / steps to reproduce:' \
  "$labels" "buttons and labels"
screenshot crash-dialog

log=$(log_of "Crash Tool")
assert_contains "$log" $'\nINSTALLER CRASHED!\nException: ACCESS_VIOLATION\n' "Install.LOG holds the report before the dialog closes"
assert_contains "$log" 'The probe is about to crash.' "Install.LOG keeps the log body"
tail_expected=$(printf '%s' "$report" | tr -d '\r' | tail -n 3)
tail_actual=$(printf '%s\n' "$log" | grep -v '^$' | tail -n 3)
assert_eq "$tail_expected" "$tail_actual" "Install.LOG ends with the report"

# The clipboard belongs to the X display that every prefix of a test run
# shares: one prefix checks it, so two runs cannot mix their copies.
if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then
  wine "$BRISOLT_WIN_BIN_DIR/clipboard.exe" clear >/dev/null 2>&1
  uidriver wait "${dialog[@]}" --click 2704 >/dev/null
  for _ in $(seq 1 20); do
    wine "$BRISOLT_WIN_BIN_DIR/clipboard.exe" get >"$work/clip.txt" 2>/dev/null && [ -s "$work/clip.txt" ] && break
    sleep 0.5
  done
  assert_success "Copy Report puts the report on the clipboard" cmp "$work/report.txt" "$work/clip.txt"
else
  uidriver wait "${dialog[@]}" --click 2704 >/dev/null
fi
assert_success "the dialog stays open after Copy Report" uidriver wait "${dialog[@]}" --timeout 5 --caption-text
assert_eq 0 "$(requests)" "nothing is sent before Inform Us"

uidriver wait "${dialog[@]}" --set-text 2705 "tester@example.com" --set-text 2707 "Pressed Next twice" \
  --press 2700 --wait-gone >/dev/null
wait_exit "$BG_PID" 60
for _ in $(seq 1 50); do [ -f "$work/requests/request-1.bin" ] && break; sleep 0.1; done
assert_eq 1 "$(requests)" "Inform Us sends one request"
python3 - "$work/report.txt" "$RECORDER_PORT" "$work/expected.bin" <<'PY'
import sys
report = open(sys.argv[1], "rb").read()
port = sys.argv[2]
fields = [
    (b"from", b"crash@brisolt.test"),
    (b"body", report + b"\r\nEmail: tester@example.com\r\n" + b"\r\nComments:\r\nPressed Next twice"),
    (b"subject", b"Exception - Installer 27.0.5: setup.exe"),
    (b"headers", b"X-Brisolt-Route: 2\r\nX-Exception-Email: tester@example.com\r\nReply-To: tester@example.com\r\n"),
]
body = b"".join(b"--AaB03x\r\nContent-Disposition: form-data; name=\"" + n + b"\"\r\n\r\n" + v + b"\r\n" for n, v in fields)
body += b"--AaB03x--\r\n"
request = (b"POST /cgi/formmail.php HTTP/1.1\r\nHost: 127.0.0.1:" + port.encode() + b"\r\n"
           b"User-Agent: Orvik-T 13.1\r\nContent-Type: multipart/form-data; boundary=AaB03x\r\n"
           b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body + b"\r\n")
open(sys.argv[3], "wb").write(request)
PY
assert_success "the form arrives byte for byte as composed" cmp "$work/expected.bin" "$work/requests/request-1.bin"

# --- an access violation on read, then Exit ---------------------------------------
start_probe "$work/setup.exe" read
report=$(uidriver wait "${dialog[@]}" --timeout 60 --raw-text-of 2703)
assert_contains "$report" $'\r\nRead/write: read\r\nMemory address: 00000020\r\n' "a read access names the address"
uidriver wait "${dialog[@]}" --press 2701 --wait-gone >/dev/null
wait_exit "$BG_PID" 30
assert_eq 1 "$(requests)" "Exit sends nothing"

# --- a stack overflow ---------------------------------------------------------------
start_probe "$work/setup.exe" overflow
report=$(uidriver wait "${dialog[@]}" --timeout 60 --raw-text-of 2703)
assert_contains "$report" $'Exception: STACK_OVERFLOW\r\n' "a stack overflow is reported (the filter ran with its headroom)"
assert_contains "$report" $'\r\nCall Stack:\r\n' "the overflow's report has its call stack"
uidriver wait "${dialog[@]}" --close --wait-gone >/dev/null
wait_exit "$BG_PID" 30
assert_eq 1 "$(requests)" "closing the dialog sends nothing"

# --- a fault of the library ---------------------------------------------------------
start_probe "$work/setup.exe" fatal
report=$(uidriver wait "${dialog[@]}" --timeout 60 --raw-text-of 2703)
assert_contains "$report" $'Fatal error: Vector<int>[5]\r\nmax_index = 0\r\nProduct: Brisolt Setup 27.0.5 E2E\r\nThread ID: ' \
  "a library fault is reported with its message"
[[ "$report" == *"CPU Registers"* ]] && _e2e_fail "a library fault has no registers"
uidriver wait "${dialog[@]}" --press 2701 --wait-gone >/dev/null
wait_exit "$BG_PID" 30
assert_eq 1 "$EXIT_CODE" "after a library fault the process ends with exit code 1, without a second box"
log=$(log_of "Crash Tool")
assert_contains "$log" $'INSTALLER CRASHED!\nFatal error: Vector<int>[5]' "the library fault is in Install.LOG"

# --- a breakpoint is not reported ----------------------------------------------------
start_probe "$work/quiet.exe" breakpoint
wait_exit "$BG_PID" 60
assert_success "no crash dialog for a breakpoint" test "$(uidriver wait "${dialog[@]}" --timeout 1 --caption-text 2>/dev/null)" = ""
log=$(log_of "Quiet Crash")
[[ "$log" == *"INSTALLER CRASHED!"* ]] && _e2e_fail "a breakpoint leaves no crash report in Install.LOG"

# --- no destination: Copy Report and Exit only ---------------------------------------
start_probe "$work/quiet.exe" write
message=$(uidriver wait "${dialog[@]}" --timeout 60 --text-of 2702)
assert_eq 'We apologize for the inconvenience, but the program has performed an illegal operation and must close.' \
  "$message" "without a destination the message asks for no report"
screenshot crash-dialog-no-destination
uidriver wait "${dialog[@]}" --command 2700 >/dev/null
sleep 1
assert_success "the hidden Inform Us does nothing" uidriver wait "${dialog[@]}" --timeout 5 --caption-text
uidriver wait "${dialog[@]}" --press 2701 --wait-gone >/dev/null
wait_exit "$BG_PID" 30
assert_eq 1 "$(requests)" "a product without a destination sends nothing"

# --- an https destination: the report leaves encrypted ------------------------------
# A bare listener takes the first bytes of the connection and closes it: an
# encrypted request opens with a TLS handshake record (0x16 0x03), a plain
# one would open with "POST".
python3 - "$work/tls" <<'PY' &
import os, socket, sys
folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
open(os.path.join(folder, "port"), "w").write(str(server.getsockname()[1]))
conn, _ = server.accept()
conn.settimeout(10)
data = conn.recv(5)
open(os.path.join(folder, "head.part"), "w").write(data.hex())
os.rename(os.path.join(folder, "head.part"), os.path.join(folder, "head"))
conn.close()
PY
tls_pid=$!
for _ in $(seq 1 100); do [ -f "$work/tls/port" ] && break; sleep 0.05; done
write_project "Secure Crash" "[crash_report]
url = \"https://127.0.0.1:$(cat "$work/tls/port")/formmail.php\"
sender = \"crash@brisolt.test\""
assert_success "build the probe with an https destination" "$builder" build "$work/project/Secure Crash.toml" \
  --engine "$probe" -o "$work/secure.exe"
start_probe "$work/secure.exe" read
uidriver wait "${dialog[@]}" --timeout 60 --set-text 2705 "tester@example.com" --press 2700 --wait-gone >/dev/null
wait_exit "$BG_PID" 60
for _ in $(seq 1 50); do [ -f "$work/tls/head" ] && break; sleep 0.1; done
head_bytes=$(cat "$work/tls/head" 2>/dev/null)
assert_eq "1603" "${head_bytes:0:4}" "the https report opens with a TLS handshake, not with readable text"
assert_eq 1 "$(requests)" "nothing reached the plain recorder"

e2e_finish
