#!/usr/bin/env bash
# Names outside ASCII in every path place: a product name as the default
# folder (with a publisher for the shared and Start-menu folders and a
# variable destination), a relative default folder, and an absolute one in
# which an earlier run left pending deletions of the very files this
# installation writes (in ANSI and in marked form): the clean-up removes
# them, so no restart deletes the new files.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/unicode_names
c=$(drive_c)
make_shared_dlls_key
if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then programs="Program Files (x86)"; else programs="Program Files"; fi

# project NAME DEFAULT_DIR - a project with the four fixture files.
project() {
  cat <<TOML
[product]
name = "$1"
publisher = "Éditions Ω"
default_dir = "$2"

[options]
no_window = true
always_log = true
ask_before_restart = true
error_boxes_in_automatic_mode = true

[[file]]
source = "$fixture/readme.txt"

[[file]]
source = "$fixture/été.txt"

[[file]]
source = "$fixture/Ωmega.txt"
destination = "%InstallDir%\\\\Ωdocs\\\\"

[[file]]
source = "$fixture/lib.dll"
type = "shared"
TOML
}

# install NAME DEFAULT_DIR - builds and runs one installer.
install() {
  project "$1" "$2" >"$work/brisolt.toml"
  build_setup "$work/brisolt.toml" "$work/setup.exe"
  run_setup_auto "$work/setup.exe"
  assert_eq 1 "$EXIT_CODE" "exit code ($1)"
  assert_eq "" "$BOXES" "no error box ($1)"
}

# placed UNIX_DIR WHAT - every fixture file is in its place below UNIX_DIR.
placed() {
  assert_success "readme.txt in $2" cmp -s "$fixture/readme.txt" "$1/readme.txt"
  assert_success "été.txt in $2" cmp -s "$fixture/été.txt" "$1/été.txt"
  assert_success "Ωmega.txt below %InstallDir% in $2" cmp -s "$fixture/Ωmega.txt" "$1/Ωdocs/Ωmega.txt"
  assert_success "a log in the uninstall folder of $2" test -f "$1/Uninstall/Install.LOG"
}

# --- the product name as the default folder ------------------------------------
product="Ünïcødé Prödüct ✓"
install "$product" ""
placed "$c/$programs/$product" "the product's folder"
assert_success "the shared file in the publisher's shared folder" \
  cmp -s "$fixture/lib.dll" "$c/$programs/Common Files/Éditions Ω/lib.dll"
log=$(install_log "$c/$programs/$product")
assert_eq "" "$(failure_lines "$log")" "no failure summary (product name)"

# --- a relative default folder -------------------------------------------------
install "Outil" 'Société\\Outil'
placed "$c/$programs/Société/Outil" "the relative folder"

# --- an absolute default folder with stale pending deletions --------------------
set_pending() { wine "$BRISOLT_WIN_BIN_DIR/pendingops.exe" set "$@"; }
get_pending() { wine "$BRISOLT_WIN_BIN_DIR/pendingops.exe" get | tr -d '\r'; }
set_pending '\??\C:\Société\été.txt' '' '\??\C:\Société\Ωdocs\Ωmega.txt' '' \
  '\??\C:\Société\ÉTÉ.TXT' '' '\??\C:\Elsewhere\été.txt' ''
assert_contains "$(get_pending)" 'mega.txt' "the stale deletions are in place"
install "Outil absolu" 'C:\\Société'
placed "$c/Société" "the absolute folder"
assert_eq '\??\C:\Elsewhere\été.txt
<empty>' "$(get_pending)" "only the unrelated deletion stays"
log=$(install_log "$c/Société")
assert_eq "" "$(failure_lines "$log")" "no failure summary (absolute folder)"
e2e_finish
