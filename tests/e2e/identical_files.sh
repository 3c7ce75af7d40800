#!/usr/bin/env bash
# A product that ships one folder four times: the builder stores each file's
# data once (the installer is hardly larger than one copy's, and inspect
# shows the copies), and the engine writes all four copies with their own
# time stamps, even the copies of a file whose first entry was skipped
# because it existed. No kept temporary file stays behind.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/identical_files/brisolt.toml" "$work/"
tool=$work/tool
mkdir -p "$tool"
# Incompressible data, so that a second stored copy would show in the size.
head -c 2000000 /dev/urandom >"$tool/big.bin"
head -c 70000 /dev/urandom >"$tool/part.bin"
printf 'read me\n%.0s' $(seq 40) >"$tool/readme.txt"
touch -d '2022-03-04 05:06:07 UTC' "$tool/big.bin" "$tool/part.bin" "$tool/readme.txt"

build_setup "$work/brisolt.toml" "$work/setup.exe"
# The same folder once, for the size comparison.
sed '/^\[\[file\]\]/,$d' "$work/brisolt.toml" >"$work/one.toml"
printf '[[file]]\nsource = "tool"\n' >>"$work/one.toml"
build_setup "$work/one.toml" "$work/one.exe"
four=$(stat -c %s "$work/setup.exe")
one=$(stat -c %s "$work/one.exe")
assert_eq yes "$(awk -v f="$four" -v o="$one" 'BEGIN { print (f <= o * 1.05 ? "yes" : "no") }')" \
  "four copies ($four bytes) within 1.05 x one copy ($one bytes)"
report=$("$builder" inspect "$work/setup.exe")
assert_eq 9 "$(grep -c '(data of entry [0-9]*)' <<<"$report")" "inspect shows the nine copies"
assert_contains "$report" "Identical data: 9 entries store a reference to an earlier entry's data" "inspect's summary"

target=$(drive_c)/IdenticalFiles
kept_files() { find "$(drive_c)/users" "$(drive_c)/windows/temp" -iname 'LKT*.tmp' 2>/dev/null | sort; }
kept_before=$(kept_files)
mkdir -p "$target/a"
printf 'there before\n' >"$target/a/big.bin"

run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "the installation completes"
for copy in a b c d; do
  for file in big.bin part.bin readme.txt; do
    [ "$copy/$file" = a/big.bin ] && continue
    assert_success "$copy/$file holds the payload's bytes" cmp "$tool/$file" "$target/$copy/$file"
    assert_eq "$(stat -c %Y "$tool/$file")" "$(stat -c %Y "$target/$copy/$file")" "$copy/$file has its stamp"
  done
done
assert_eq "there before" "$(cat "$target/a/big.bin")" "the existing a/big.bin is left alone"
log=$(install_log "$target")
assert_log_has "$log" 'C:\IdenticalFiles\a\big.bin was not installed because it already exists.' \
  "the skipped first entry is logged"
kept_after=$(kept_files)
assert_eq "$kept_before" "$kept_after" "no kept temporary file is left"
e2e_finish
