#!/usr/bin/env bash
# The command line is read in UTF-16. Characters the ANSI code page lacks
# neither turn into quotes or backslashes (U+FF02 closing the /d: value and
# opening a /r: program) nor into look-alike letters or "?": the destination
# is the folder named on the command line, character for character.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$(drive_c)
build_setup "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/security/brisolt.toml" "$work/setup.exe"

# --- fullwidth quotes do not end the value -----------------------------------------------
q=$'\uff02'
run_setup_auto "$work/setup.exe" "/d:\"C:\\Apps\\x$q /r:${q}C:\\windows\\system32\\cmd.exe /c echo injected>C:\\injected.txt\""
sleep 2
assert_success "no program ran from inside the /d: value" test ! -e "$c/injected.txt"

# --- letters outside the code page --------------------------------------------------------
for folder in $'\u0141ukasz' $'\u0414\u0430\u043d\u043d\u044b\u0435'; do
  rm -rf "$c/users/$folder"
  run_setup_auto "$work/setup.exe" "/d:\"C:\\Users\\$folder\\Simple\""
  assert_eq 1 "$EXIT_CODE" "installation into C:\\Users\\$folder\\Simple"
  assert_success "one.txt is in C:\\Users\\$folder\\Simple" \
    cmp -s "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/security/one.txt" "$c/users/$folder/Simple/one.txt"
done
assert_success "no look-alike folder C:\\Users\\Lukasz" test ! -e "$c/users/Lukasz"
assert_success "no folder of question marks" test -z "$(ls "$c/users" | grep -F '?')"
e2e_finish
