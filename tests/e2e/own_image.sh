#!/usr/bin/env bash
# The payload comes from the running image's own file, whatever the command
# line names as the program: installer A started with the command line
# "B.exe" /a installs A's files, for B another installer or no installer.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$(drive_c)
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/security
build_setup "$fixture/brisolt.toml" "$work/a.exe"
mkdir -p "$work/b"
printf 'the other product\n' >"$work/b/other.txt"
cat >"$work/b/brisolt.toml" <<'TOML'
[product]
name = "Other Product"
version = "1.0"
default_dir = "C:\\OtherTest"

[options]
no_window = true
ask_before_restart = true

[[file]]
source = "other.txt"
TOML
build_setup "$work/b/brisolt.toml" "$work/b.exe"
cp "$BRISOLT_WIN_BIN_DIR/filelist.exe" "$work/tool.exe"

for other in b.exe tool.exe; do
  rm -rf "$c/SecTest" "$c/OtherTest"
  BRISOLT_RAW_PROGRAM=$(win_path "$work/a.exe") BRISOLT_RAW_CMDLINE="\"$(win_path "$work/$other")\" /a" \
    start_wine "$BRISOLT_WIN_BIN_DIR/runraw.exe"
  wait_exit "$BG_PID" 60
  assert_eq 1 "$EXIT_CODE" "A named as $other installs"
  assert_success "A's file is installed (named as $other)" cmp -s "$fixture/one.txt" "$c/SecTest/one.txt"
  assert_success "nothing of the other product (named as $other)" test ! -e "$c/OtherTest"
done
e2e_finish
