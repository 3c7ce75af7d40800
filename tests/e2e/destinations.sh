#!/usr/bin/env bash
# Where entries land: a new file name in the default folder, a variable
# folder with a nested entry name, relative destinations, the shared folder
# of a shared file, a folder blocked by a file (reported, the run goes on),
# and the unassigned type 2 with and without a destination (error 110).
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer
doctor=$BRISOLT_BIN_DIR/test/payload_doctor

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/destinations
c=$(drive_c)
mkdir -p "$c/DestTest"
printf 'a file where a folder should be\n' >"$c/DestTest/blocked"
make_shared_dlls_key

build_setup "$fixture/brisolt.toml" "$work/setup.exe"
run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the installation"

# Unix path below C: | source file
placed=(
  DestTest/readme2.txt readme.txt
  DestTest/bin/a.dll sub/a.dll
  DestTest/docs/b.txt b.txt
  DestSibling/c.txt c.txt
  DestShared/lib.dll lib.dll
  DestTest/z_after.txt z_after.txt
)
for ((i = 0; i < ${#placed[@]}; i += 2)); do
  assert_success "${placed[i + 1]} is at ${placed[i]}" cmp -s "$fixture/files/${placed[i + 1]}" "$c/${placed[i]}"
done
assert_success "the renamed file keeps no old name" test ! -e "$c/DestTest/readme.txt"
assert_success "the nested name's folder is not used" test ! -e "$c/DestTest/bin/sub"

log=$(install_log "$c/DestTest")
summary=$(failure_lines "$log")
assert_contains "$summary" "The folder cannot be created: C:\\DestTest\\blocked
Cannot create directory because there is a file with the same name.

Not installed: C:\\DestTest\\blocked\\d.txt" "the blocked folder is reported"

# --- type 2 ---------------------------------------------------------------------
[ -x "$doctor" ] || { echo "payload_doctor is not built: type 2 cases left out"; e2e_finish; }
build_setup "$fixture/typed.toml" "$work/typed-good.exe"
assert_success "make the typed entry type 2" "$doctor" "$work/typed-good.exe" "$work/typed.exe" entry-type
run_setup_auto "$work/typed.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the type 2 installation"
assert_success "type 2 with a destination is installed" cmp -s "$fixture/files/typed.bin" "$c/TypedTest/typed/typed.bin"
assert_log_lacks "$BOXES" "Error code" "no corrupt box for type 2 with a destination"

build_setup "$fixture/untyped.toml" "$work/untyped-good.exe"
assert_success "make the untyped entry type 2" "$doctor" "$work/untyped-good.exe" "$work/untyped.exe" entry-type
BRISOLT_ENGINE=$work/untyped.exe start_engine /a
box_answer "" 1 60
wait_exit "$BG_PID" 30
assert_eq "Error code: 110" "${BOX_TEXT##*\\n}" "type 2 without a destination is error 110"
assert_eq 1 "$EXIT_CODE" "exit code after error 110"
assert_success "nothing of it was installed" test ! -e "$c/UntypedTest/typed.bin"
e2e_finish
