#!/usr/bin/env bash
# Links inside an existing installation folder are not written through in
# an elevated run (a Wine session runs as an administrator): a file link is
# replaced by the installed file, an entry below a folder link is refused
# with the reason in the failure summary, and Install.LOG is not appended to
# a linked uninstall folder.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$(drive_c)
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/security
build_setup "$fixture/brisolt.toml" "$work/setup.exe"

mkdir -p "$c/SecTest" "$c/victimdir" "$c/victimsub" "$c/victimlog"
printf 'victim\r\n' >"$c/victimdir/victim.ini"
ln -s "$c/victimdir/victim.ini" "$c/SecTest/one.txt"
ln -s "$c/victimsub" "$c/SecTest/sub"
run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the installation"
assert_eq "victim" "$(tr -d '\r' <"$c/victimdir/victim.ini")" "the file behind a file link is unchanged"
assert_success "the file link is replaced by the installed file" test -f "$c/SecTest/one.txt" -a ! -L "$c/SecTest/one.txt"
assert_success "one.txt has the new content" cmp -s "$fixture/one.txt" "$c/SecTest/one.txt"
assert_success "nothing is written through the folder link" test ! -e "$c/victimsub/two.txt"
summary=$(failure_lines "$(install_log "$c/SecTest")")
assert_contains "$summary" "C:\\SecTest\\sub\\two.txt" "the summary names the refused entry"
assert_contains "$summary" "passes through a link" "and says why"

# --- a linked uninstall folder ------------------------------------------------------------
rm -rf "$c/SecTest"
mkdir -p "$c/SecTest"
ln -s "$c/victimlog" "$c/SecTest/Uninstall"
run_setup_auto "$work/setup.exe"
assert_success "no Install.LOG is appended through the link" test ! -e "$c/victimlog/Install.LOG"
e2e_finish
