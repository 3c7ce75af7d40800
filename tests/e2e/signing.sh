#!/usr/bin/env bash
# Signed installers. A throw-away certificate is made with openssl. An
# installer signed afterwards with osslsigncode still passes inspect and
# installs; the uninstaller image derived from it carries no certificate
# directory and can be signed in its turn. `build --sign` signs the installer
# and a stored uninstaller image, both verify, the password never shows, and
# the signed installer installs. One changed payload byte breaks the
# signature and the engine refuses the file with its corrupt code.
. "$BRISOLT_LIB"

builder=$BRISOLT_BIN_DIR/brisolt-build
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"
command -v osslsigncode >/dev/null || e2e_skip "osslsigncode is not installed"
command -v openssl >/dev/null || e2e_skip "openssl is not installed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/signing/brisolt.toml
password="pw-$RANDOM-$RANDOM"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=Brisolt Test Publisher/O=Brisolt Tests" 2>/dev/null
PW=$password openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" \
  -passout env:PW
assert_success "a throw-away PKCS#12 certificate" test -s "$work/cert.p12"

verify() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.txt" 2>&1; }

# certificate_directory FILE - the certificate table's offset and size as
# the PE header names them ("0 0" when unsigned).
certificate_directory() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 60)[0]
print(*struct.unpack_from("<II", data, pe + 24 + 128))
PY
}

# carries FILE - "icon" when FILE holds the first image of the fixture's
# uninstaller icon, "version" when it holds the product name in UTF-16 (the
# version resource).
carries() {
  python3 - "$1" "$(dirname "$project")/uninstaller.ico" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
ico = open(sys.argv[2], "rb").read()
size, offset = struct.unpack_from("<II", ico, 6 + 8)
found = []
if ico[offset:offset + size] in data: found.append("icon")
if "Signed Tool".encode("utf-16-le") in data: found.append("version")
print(*found)
PY
}

# run_setup SETUP WHAT signed|unsigned - a silent installation, which must
# exit with 1 and leave the product's file behind.
run_setup() {
  BRISOLT_ENGINE=$1 start_engine /a
  wait_exit "$BG_PID" 90
  assert_eq 1 "$EXIT_CODE" "$2: the silent installation completes (exit code 1)"
  assert_eq $'signed payload file\r' "$(cat "$WINEPREFIX/drive_c/Signed Tool/tool.txt" 2>/dev/null)" \
    "$2: the product file is installed"
  # The written uninstaller verifies when the installer was built with
  # --sign; either way it carries the product's version resource and the
  # project's uninstaller icon.
  local uninstaller="$WINEPREFIX/drive_c/Signed Tool/Uninstall/Uninstall.exe"
  if [ "$3" = signed ]; then
    assert_success "$2: the written uninstaller verifies" verify "$uninstaller"
  else
    assert_eq "0 0" "$(certificate_directory "$uninstaller")" "$2: the written uninstaller has no certificate directory"
  fi
  assert_eq "icon version" "$(carries "$uninstaller")" "$2: the uninstaller has its icon and the product's version"
  rm -rf "$WINEPREFIX/drive_c/Signed Tool"
}

# --- signed afterwards with the usual tool ----------------------------------------------
assert_success "build unsigned" "$builder" build "$project" --engine "$BRISOLT_ENGINE" -o "$work/plain.exe"
assert_success "sign it afterwards with osslsigncode" \
  osslsigncode sign -pkcs12 "$work/cert.p12" -readpass <(printf '%s' "$password") -h sha256 \
  -in "$work/plain.exe" -out "$work/after.exe"
report=$("$builder" inspect "$work/after.exe" --uninstaller "$work/after-uninstaller.exe")
assert_eq 0 $? "inspect accepts the installer signed afterwards"
assert_contains "$report" "All checksums verified." "no image checksum failure (code 40) after signing"
assert_contains "$report" "Installer: signed by Brisolt Test Publisher" "inspect names the signer"
assert_contains "$report" "Uninstaller: derived at run time, not signed" "the derived uninstaller is unsigned"
assert_eq "0 0" "$(certificate_directory "$work/after-uninstaller.exe")" \
  "the derived uninstaller carries no certificate directory"
assert_eq "$(stat -c %s "$BRISOLT_ENGINE")" "$(stat -c %s "$work/after-uninstaller.exe")" \
  "the derived uninstaller carries no certificate table"
assert_success "the derived uninstaller can be signed in its turn" \
  osslsigncode sign -pkcs12 "$work/cert.p12" -readpass <(printf '%s' "$password") -h sha256 \
  -in "$work/after-uninstaller.exe" -out "$work/after-uninstaller-signed.exe"
assert_success "... and then verifies" verify "$work/after-uninstaller-signed.exe"
run_setup "$work/after.exe" "signed afterwards" unsigned

# --- build --sign ---------------------------------------------------------------------
out=$(BRISOLT_SIGN_PASSWORD=$password "$builder" build "$project" --engine "$BRISOLT_ENGINE" \
  -o "$work/signed.exe" --sign --pkcs12 "$work/cert.p12" 2>"$work/stderr.txt")
assert_eq 0 $? "build --sign"
assert_eq "" "$(cat "$work/stderr.txt" - <<<"$out" | grep -F -- "$password")" "the password never shows in the output"
# osslsigncode's own success lines stay out of the builder's output.
assert_eq 1 "$(printf '%s\n' "$out" | wc -l)" "the builder's standard output stays its summary line: $out"
assert_eq "" "$(grep -x 'Succeeded' "$work/stderr.txt" - <<<"$out")" "no osslsigncode chatter"
assert_success "the installer verifies" verify "$work/signed.exe"
assert_contains "$(cat "$work/verify.txt")" "Brisolt Test Publisher" "signed with the given certificate"
assert_contains "$(cat "$work/verify.txt")" "Message digest algorithm  : SHA256" "with SHA-256 digests"
report=$("$builder" inspect "$work/signed.exe" --uninstaller "$work/stored-uninstaller.exe")
assert_eq 0 $? "inspect accepts the installer built with --sign"
assert_contains "$report" "Uninstaller: stored image, signed by Brisolt Test Publisher" \
  "inspect reports the stored, signed uninstaller"
assert_success "the stored uninstaller verifies" verify "$work/stored-uninstaller.exe"

# A password from a file works as well; a wrong one fails the build and
# leaves no output behind.
printf '%s\n' "$password" >"$work/password.txt"
assert_success "build --sign --password-file" env -u BRISOLT_SIGN_PASSWORD "$builder" build "$project" \
  --engine "$BRISOLT_ENGINE" -o "$work/signed2.exe" --sign --pkcs12 "$work/cert.p12" \
  --password-file "$work/password.txt"
out=$(WRONG=nope "$builder" build "$project" --engine "$BRISOLT_ENGINE" -o "$work/wrong.exe" --sign \
  --pkcs12 "$work/cert.p12" --password-env WRONG 2>&1)
assert_eq 1 $? "a wrong password fails the build"
assert_contains "$out" "error: cannot sign the uninstaller" "the failure is named"
assert_success "no output is left after a failed signing" test ! -e "$work/wrong.exe"
out=$("$builder" build "$project" --engine "$BRISOLT_ENGINE" -o "$work/x.exe" --sign --pkcs12 "$work/cert.p12" \
  --password "$password" 2>&1)
assert_eq 1 $? "a password on the command line is refused"
assert_eq "" "$(printf '%s' "$out" | grep -F -- "$password")" "... without echoing it"

run_setup "$work/signed.exe" "built with --sign" signed

# What osslsigncode is given: a stand-in records its arguments and the
# password it reads, then copies the file.
cat >"$work/fake-signer" <<'SH'
#!/usr/bin/env bash
printf '%s\n' "$@" >>"$FAKE_LOG"
while [ $# -gt 0 ]; do
  case $1 in
    -readpass) printf 'password=%s\n' "$(cat "$2")" >>"$FAKE_LOG"; shift ;;
    -in) in=$2; shift ;;
    -out) out=$2; shift ;;
  esac
  shift
done
cp "$in" "$out"
SH
chmod +x "$work/fake-signer"
FAKE_LOG=$work/fake.log BRISOLT_OSSLSIGNCODE=$work/fake-signer BRISOLT_SIGN_PASSWORD=$password \
  "$builder" build "$project" --engine "$BRISOLT_ENGINE" -o "$work/fake.exe" --sign --pkcs12 "$work/cert.p12" \
  --timestamp http://timestamp.invalid/rfc3161 >/dev/null
arguments=$(grep -v '^password=' "$work/fake.log")
assert_eq 2 "$(grep -c '^sign$' <<<"$arguments")" "two signatures: the uninstaller and the installer"
assert_eq 2 "$(grep -cx -- '-ts' <<<"$arguments")" "the time-stamp server is passed to both"
assert_contains "$arguments" $'-h\nsha256' "SHA-256 digests"
assert_eq "" "$(grep -F -- "$password" <<<"$arguments")" "the password is on no command line"
assert_eq "password=$password" "$(grep '^password=' "$work/fake.log" | sort -u)" "osslsigncode reads it from the pipe"

# --- one payload byte changed ---------------------------------------------------------
python3 - "$work/signed.exe" "$work/damaged.exe" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
pe = struct.unpack_from("<I", data, 60)[0]
count = struct.unpack_from("<H", data, pe + 6)[0]
table = pe + 24 + struct.unpack_from("<H", data, pe + 20)[0]
for i in range(count):
    h = table + 40 * i
    if data[h:h + 8].rstrip(b"\0") == b".setup":
        raw = struct.unpack_from("<I", data, h + 20)[0]
p = raw + 4
p = data.index(b"\0", p) + 1
config_size = struct.unpack_from("<i", data, p)[0]
payload_end, entries, archive_size = struct.unpack_from("<iii", data, p + 12)
archive = p + 24 + 4 * entries + config_size
data[archive + archive_size // 2] ^= 0x01  # inside the archive's first block
open(sys.argv[2], "wb").write(data)
PY
verify "$work/damaged.exe"
assert_eq 1 $? "a changed payload byte fails signature verification"
BRISOLT_ENGINE=$work/damaged.exe start_engine /a
box_answer "" 1 30 || true
wait_exit "$BG_PID" 30
assert_contains "$BOX_TEXT" "Error code: 55" "the engine refuses it as corrupt (archive checksum)"
assert_eq 1 "$EXIT_CODE" "exit code of the refused installer"
assert_success "nothing was installed" test ! -e "$WINEPREFIX/drive_c/Signed Tool/tool.txt"
e2e_finish
