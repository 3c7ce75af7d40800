#!/usr/bin/env bash
# prefixes: win64
# prefix-mode: shared
# The builder for Windows (brisolt-build.exe, x86-64) under Wine: it builds
# the examples and the test fixtures byte for byte as the Linux builder does
# for the same project and SOURCE_DATE_EPOCH, takes project paths with
# backslashes and drive letters, finds the engine next to itself, and reports
# errors in the same words. It writes only host files, so it runs in the
# shared template.
. "$BRISOLT_LIB"

linux=$BRISOLT_BIN_DIR/brisolt-build
windows=$BRISOLT_BIN_DIR/brisolt-build.exe
[ -x "$linux" ] || e2e_skip "brisolt-build is not built"
[ -f "$windows" ] || e2e_skip "brisolt-build.exe is not built"
[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1700000000
# The Windows builder finds the engine next to itself, as in the Windows zip.
mkdir -p "$work/kit"
cp "$windows" "$BRISOLT_ENGINE" "$work/kit/"
winbuild() { wine "$work/kit/brisolt-build.exe" "$@"; }

# --- the same bytes -----------------------------------------------------------------------
i=0
for project in examples/hello tests/e2e/fixtures/silent tests/e2e/fixtures/corrupt tests/e2e/fixtures/signing; do
  for level in fast max; do
    i=$((i + 1))
    toml=$BRISOLT_SOURCE_DIR/$project/brisolt.toml
    "$linux" build "$toml" --engine "$BRISOLT_ENGINE" --level $level -o "$work/linux$i.exe" >/dev/null
    assert_success "Windows builder: $project ($level)" \
      winbuild build "$(win_path "$toml")" --level $level -o "$(win_path "$work/windows$i.exe")"
    assert_success "$project ($level): identical to the Linux builder's output" cmp "$work/linux$i.exe" "$work/windows$i.exe"
  done
done
report=$(winbuild inspect "$(win_path "$work/windows1.exe")" | tr -d '\r')
assert_contains "$report" "All checksums verified." "the Windows builder's inspect verifies its output"
assert_eq "$("$linux" inspect "$work/linux1.exe")" "$report" "inspect reports the same on both systems"

# --- Windows paths in the project ------------------------------------------------------
mkdir -p "$work/proj/files/sub" "$work/shared"
printf 'one\n' >"$work/proj/files/one.txt"
printf 'two\n' >"$work/proj/files/sub/two.txt"
printf 'licence\n' >"$work/proj/LICENSE.txt"
printf 'absolute\n' >"$work/shared/abs.txt"
absolute=$(win_path "$work/shared/abs.txt")
absolute_toml=${absolute//\\/\\\\}
cat >"$work/proj/brisolt.toml" <<TOML
[product]
name = "Paths"
[texts]
licence = "files\\\\..\\\\LICENSE.txt"
[[file]]
source = "files\\\\one.txt"
[[file]]
source = "files\\\\sub"
name = "sub"
[[file]]
source = "$absolute_toml"
TOML
assert_success "backslash and drive-letter paths build" \
  winbuild build "$(win_path "$work/proj/brisolt.toml")" -o "$(win_path "$work/paths.exe")"
report=$(winbuild inspect "$(win_path "$work/paths.exe")" | tr -d '\r')
assert_contains "$report" "Texts: 1 licence" "the licence named with backslashes is read"
for entry in "one.txt " 'sub\two.txt' "abs.txt "; do
  assert_contains "$report" "  $entry" "entry $entry"
done

# --- signing on Windows ------------------------------------------------------------------
# A stand-in for osslsigncode for Windows records what it is given.
password="secret-$RANDOM"
printf '%s\r\n' "$password" >"$work/password.txt"
printf 'not a real certificate' >"$work/cert.p12"
signer_log=$work/signer.log
out=$(FAKE_SIGNER_LOG=$(win_path "$signer_log") BRISOLT_OSSLSIGNCODE=$(win_path "$BRISOLT_WIN_BIN_DIR/fakesigner.exe") \
  winbuild build "$(win_path "$BRISOLT_SOURCE_DIR/examples/hello/brisolt.toml")" -o "$(win_path "$work/signed.exe")" \
  --sign --pkcs12 "$(win_path "$work/cert.p12")" --password-file "$(win_path "$work/password.txt")" \
  --timestamp http://timestamp.invalid 2>&1 | tr -d '\r')
assert_eq 0 "${PIPESTATUS[0]}" "build --sign on Windows: $out"
arguments=$(grep -v '^password=' "$signer_log" | tr -d '\r')
assert_eq 2 "$(grep -cx 'sign' <<<"$arguments")" "the uninstaller and the installer are signed"
assert_contains "$arguments" $'-h\nsha256' "with SHA-256 digests"
assert_contains "$arguments" $'-ts\nhttp://timestamp.invalid' "with the time-stamp server"
assert_contains "$arguments" $'-n\nHello Brisolt' "with the product's name"
assert_eq "" "$(grep -F -- "$password" <<<"$arguments")" "the password is on no command line"
assert_eq "password=$password" "$(grep '^password=' "$signer_log" | tr -d '\r' | sort -u)" "it is read from the file"
report=$(winbuild inspect "$(win_path "$work/signed.exe")" | tr -d '\r')
assert_contains "$report" "Uninstaller: stored image" "the uninstaller image is stored"
out=$(BRISOLT_SIGN_PASSWORD=x winbuild build "$(win_path "$BRISOLT_SOURCE_DIR/examples/hello/brisolt.toml")" \
  -o "$(win_path "$work/nopass.exe")" --sign --pkcs12 "$(win_path "$work/cert.p12")" 2>&1 | tr -d '\r')
assert_contains "$out" "on Windows the PKCS#12 password is read from a file" "without a password file it says why"

# --- errors read the same ---------------------------------------------------------------
cd "$work"
cases=(
  'syntax=[product\nname = "x"\n'
  'unknown-key=[product]\nname = "x"\ncolour = 3\n'
  'missing-source=[product]\nname = "x"\n[[file]]\nsource = "missing.txt"\n'
  'bad-option=[product]\nname = "x"\n[options]\nno_such_option = true\n'
)
for row in "${cases[@]}"; do
  name=${row%%=*}
  printf "${row#*=}" >"$name.toml"
  linux_err=$("$linux" build "$name.toml" --engine "$BRISOLT_ENGINE" -o out.exe 2>&1 >/dev/null)
  linux_rc=$?
  windows_err=$(winbuild build "$name.toml" -o out.exe 2>&1 >/dev/null | tr -d '\r')
  windows_rc=${PIPESTATUS[0]}
  assert_eq "$linux_err" "$windows_err" "$name: the same error text"
  assert_eq "1 1" "$linux_rc $windows_rc" "$name: both exit with 1"
done
# Paths inside the messages are the project's, not joined with the folder.
mkdir -p sub/files
printf '[product]\nname = "x"\n[texts]\nlicence = "docs/LICENSE.txt"\n[[file]]\nsource = "files"\n' >sub/p.toml
linux_err=$("$linux" build sub/p.toml --engine "$BRISOLT_ENGINE" -o out.exe 2>&1 >/dev/null)
windows_err=$(winbuild build sub/p.toml -o out.exe 2>&1 >/dev/null | tr -d '\r')
assert_eq "$linux_err" "$windows_err" "a project in a subfolder: the same error texts"
assert_contains "$windows_err" "sub/p.toml:4: error: source file 'docs/LICENSE.txt' not found" "... naming the file as given"
assert_success "no output is left after the errors" test ! -e out.exe
e2e_finish
