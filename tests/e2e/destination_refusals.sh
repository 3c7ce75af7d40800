#!/usr/bin/env bash
# System folders are refused as destinations from any source: a registry
# value any user can write (default_dir = 'HKCU\...') naming System32, and
# /d: naming the Windows folder, Program Files or the profiles root. Rights
# (grant_folder_rights) change only on a folder this run created, and the
# end-of-run removal of empty folders leaves a folder that existed before.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$(drive_c)
mkdir -p "$work/reg" "$work/grant" "$work/away"
printf 'planted\n' >"$work/reg/planted.txt"
cat >"$work/reg/brisolt.toml" <<'TOML'
[product]
name = "Registry Refusal"
version = "1.0"
default_dir = "HKCU\\Software\\Brisolt Tests\\Dir"
[options]
no_window = true
ask_before_restart = true
grant_folder_rights = true
[[file]]
source = "planted.txt"
TOML
build_setup "$work/reg/brisolt.toml" "$work/reg.exe"
wine reg add 'HKCU\Software\Brisolt Tests' /v Dir /d 'C:\windows\system32' /f >/dev/null 2>&1
run_setup_auto "$work/reg.exe"
assert_eq 1 "$EXIT_CODE" "a registry value naming System32 ends the run"
assert_success "nothing is written to System32" test ! -e "$c/windows/system32/planted.txt"

# /d: values | the folder on the Unix side that must stay free of the file
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/security
build_setup "$fixture/brisolt.toml" "$work/setup.exe"
if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then program_files='C:\Program Files (x86)'; else program_files='C:\Program Files'; fi
for folder in 'C:\windows' 'C:\windows\system32\drivers' "$program_files" 'C:\users' 'C:\users\Public'; do
  run_setup_auto "$work/setup.exe" "/d:\"$folder\""
  assert_eq 1 "$EXIT_CODE" "exit code for /d:$folder"
  assert_success "nothing is installed into $folder" test ! -e "$(unix_path "$folder")/one.txt"
done

# --- rights only on a folder this run made ---------------------------------------------------
cat >"$work/grant/brisolt.toml" <<'TOML'
[product]
name = "Grant Test"
version = "1.0"
default_dir = "C:\\GrantTest"
[options]
no_window = true
ask_before_restart = true
always_log = true
grant_folder_rights = true
[[file]]
source = "one.txt"
TOML
cp "$fixture/one.txt" "$work/grant/"
build_setup "$work/grant/brisolt.toml" "$work/grant.exe"
run_setup_auto "$work/grant.exe"
log=$(install_log "$c/GrantTest")
assert_log_has "$log" 'Granting rights to directory "C:\GrantTest"...OK' "rights on the folder the run made"
mkdir -p "$c/Existing"
run_setup_auto "$work/grant.exe" '/d:C:\Existing'
log=$(install_log "$c/Existing")
assert_log_has "$log" 'Rights not granted to directory "C:\Existing": it existed before this installation.' \
  "no rights on a folder that was there"
assert_log_lacks "$log" "Granting rights" "no grant on the existing folder"

# --- an empty folder that existed before stays -------------------------------------------------
printf 'away\n' >"$work/away/away.txt"
cat >"$work/away/brisolt.toml" <<'TOML'
[product]
name = "Away Test"
default_dir = "C:\\AwayTest"
[options]
no_window = true
ask_before_restart = true
[[file]]
source = "away.txt"
destination = "C:\\AwayFiles\\"
TOML
build_setup "$work/away/brisolt.toml" "$work/away.exe"
run_setup_auto "$work/away.exe"
assert_success "a folder the run made and left empty is removed" test ! -e "$c/AwayTest"
mkdir -p "$c/AwayTest"
run_setup_auto "$work/away.exe"
assert_success "the file went to its explicit destination" test -e "$c/AwayFiles/away.txt"
assert_success "an empty folder that was there before stays" test -d "$c/AwayTest"
e2e_finish
