#!/usr/bin/env bash
# external_archive: the archive behind the section. A small product's archive
# is shorter than the section's padding: the builder stores it inside the
# section (with a warning) instead of writing an executable that ends inside
# its last section, which Windows refuses to start. A larger one stays
# behind the section. Both install.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$(drive_c)
printf 'small\n' >"$work/small.txt"
head -c 300000 /dev/urandom >"$work/large.bin"

# install NAME FILE - builds NAME with FILE behind the section and runs it.
install() {
  cat >"$work/$1.toml" <<TOML
[product]
name = "$1"
default_dir = "C:\\\\$1"
external_archive = true

[options]
no_window = true
always_log = true
uninstaller = false

[[file]]
source = "$2"
TOML
  BUILD_OUT=$("$builder" build "$work/$1.toml" --engine "$BRISOLT_ENGINE" -o "$work/$1.exe" 2>&1)
  assert_eq 0 "$?" "build $1"
  run_setup_auto "$work/$1.exe"
  assert_eq 1 "$EXIT_CODE" "exit code of $1"
  assert_success "$2 is installed by $1" cmp -s "$work/$2" "$c/$1/$2"
}

install Small small.txt
assert_contains "$BUILD_OUT" "is smaller than the section's padding" "the builder says where the small archive went"
assert_success "inspect the small installer" "$builder" inspect "$work/Small.exe"

install Large large.bin
assert_contains "$("$builder" inspect "$work/Large.exe")" ", external" "the large archive is behind the section"
e2e_finish
