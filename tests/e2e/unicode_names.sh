#!/usr/bin/env bash
# Names outside ASCII in every path place: a product name as the default
# folder (with a publisher for the shared and Start-menu folders and a
# variable destination), a relative default folder, and an absolute one in
# which an earlier run left pending deletions of the very files this
# installation writes (in ANSI and in marked form): the clean-up removes
# them, so no restart deletes the new files. Install.LOG is in the ANSI code
# page (1252 in both prefixes) while its text fits, else UTF-8 with a
# byte-order mark, also when an ANSI log is appended to.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer
# Wine takes the Unix file names' encoding and the ANSI code page from the
# locale: UTF-8 names and code page 1252, whatever the machine's locale is.
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/unicode_names
c=$(drive_c)
make_shared_dlls_key
if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then programs="Program Files (x86)"; else programs="Program Files"; fi

# project NAME DEFAULT_DIR [LOG_FILES] - a project with the four fixture
# files; PUBLISHER overrides the publisher.
project() {
  cat <<TOML
[product]
name = "$1"
publisher = "${PUBLISHER:-Éditions Ω}"
default_dir = "$2"

[options]
no_window = true
always_log = true
ask_before_restart = true
error_boxes_in_automatic_mode = true
log_installed_files = ${3:-true}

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

# install NAME DEFAULT_DIR [LOG_FILES] - builds and runs one installer.
install() {
  project "$@" >"$work/brisolt.toml"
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
bom=$'\xef\xbb\xbf'
assert_eq "${bom}Installation log for: $product" "$(head -n1 <<<"$log")" "the log is UTF-8 with a mark"
assert_log_has "$log" "Ωmega.txt >>> C:\\$programs\\$product\\Ωdocs\\Ωmega.txt" "a body line with the names"

# --- a relative default folder -------------------------------------------------
PUBLISHER="Éditions" install "Outil" 'Société\\Outil' false
placed "$c/$programs/Société/Outil" "the relative folder"
# Everything fits code page 1252: the log is in it, without a mark.
log=$(iconv -f CP1252 -t UTF-8 "$c/$programs/Société/Outil/Uninstall/Install.LOG" | tr -d '\r')
assert_eq "Installation log for: Outil" "$(head -n1 <<<"$log")" "an ANSI log starts with its header"
assert_log_has "$log" "Install location: C:\\$programs\\Société\\Outil" "the location in code page 1252"

# --- an absolute default folder with stale pending deletions --------------------
set_pending() { wine "$BRISOLT_WIN_BIN_DIR/pendingops.exe" set "$@"; }
get_pending() { wine "$BRISOLT_WIN_BIN_DIR/pendingops.exe" get | tr -d '\r'; }
set_pending '\??\C:\Société\été.txt' '' '\??\C:\Société\Ωdocs\Ωmega.txt' '' \
  '\??\C:\Société\ÉTÉ.TXT' '' '\??\C:\Elsewhere\été.txt' ''
assert_contains "$(get_pending)" 'mega.txt' "the stale deletions are in place"
# An earlier ANSI log that this run's lines outside code page 1252 join.
mkdir -p "$c/Société/Uninstall"
printf 'Earlier block: caf\xe9\r\n' >"$c/Société/Uninstall/Install.LOG"
install "Outil absolu" 'C:\\Société'
placed "$c/Société" "the absolute folder"
assert_eq '\??\C:\Elsewhere\été.txt
<empty>' "$(get_pending)" "only the unrelated deletion stays"
log=$(install_log "$c/Société")
assert_eq "" "$(failure_lines "$log")" "no failure summary (absolute folder)"
assert_eq "${bom}Earlier block: café" "$(head -n1 <<<"$log")" "the earlier ANSI block is converted to UTF-8"
assert_log_has "$log" "Ωmega.txt >>> C:\\Société\\Ωdocs\\Ωmega.txt" "this run's block is UTF-8 too"
assert_eq 1 "$(grep -c "$bom" <<<"$log")" "one mark in the file"
assert_log_has "$log" 'File "c:\société\été.txt" was removed from the list of pending deletions.' \
  "the clean-up logs the name itself"
assert_log_has "$log" 'File "c:\société\ωdocs\ωmega.txt" was removed from the list of pending deletions.' \
  "letters outside ASCII are lower-cased in the clean-up's key"
e2e_finish
