#!/usr/bin/env bash
# The overwrite policy on real files: versioned DLLs with version resources
# (equal version, newer version and date, newer version but older date,
# existing newer files), the overwrite modes and the up-to-date test of
# shared files. Each case checks its exact Install.LOG line and whether the
# file on disk was replaced.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/overwrite/." "$work/"
payload=$work/payload
target=$(drive_c)/OverwriteTest
mkdir -p "$payload" "$target/shared"
old='2020-01-02 03:04:05 UTC'
new='2024-06-07 08:09:10 UTC'
old_text=$(stamp_text "$old")
new_text=$(stamp_text "$new")

# entry NAME DATE [VERSION] / existing NAME DATE [VERSION]: a payload file
# and a file already installed; DLLs carry VERSION in their resource, other
# files their own name and side as content.
make_file() {
  local path=$1 date=$2 version=${3:-}
  if [ -n "$version" ]; then
    make_versioned_dll "$path" "$version" || { echo "cannot make $path" >&2; exit 1; }
  else
    printf '%s\n' "$path" >"$path"
  fi
  touch -d "$date" "$path"
}
entry() { make_file "$payload/$1" "$2" "${3:-}"; }
existing() { make_file "$target/$1" "$2" "${3:-}"; cp -p "$target/$1" "$work/before-$(basename "$1")"; }

entry equal.dll "$new" 1.2.3;            existing equal.dll "$old" 1.2.3
entry newer.dll "$new" 2.0;              existing newer.dll "$old" 1.0
entry olddate.dll "$old" 2.0;            existing olddate.dll "$new" 1.0
entry noversion.dll "$old";              existing noversion.dll "$new"
entry newer_exists.txt "$old";           existing newer_exists.txt "$new"
entry same_date.txt "$new";              existing same_date.txt "$new"
entry only_if_there.txt "$new"
entry only_if_missing.txt "$new";        existing only_if_missing.txt "$old"
entry never.txt "$new";                  existing never.txt "$old"
entry current.dll "$old";                existing shared/current.dll "$old"
entry stale.dll "$new";                  existing shared/stale.dll "$old"

make_shared_dlls_key
build_setup "$work/brisolt.toml" "$work/setup.exe"
run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the installation"
log=$(install_log "$target")

d='C:\OverwriteTest'
# name | expected log line ("" for none) | replaced (1) or kept (0)
cases=(
  equal.dll "$d\\equal.dll was not installed because its version (1.2.3) is not newer than 1.2.3" 0
  newer.dll "$d\\newer.dll needs replacement because its version (2.0) is newer than 1.0 and its date ($new_text) is newer than $old_text" 1
  olddate.dll "$d\\olddate.dll was not installed because its date ($old_text) is not newer than $new_text." 0
  noversion.dll "$d\\noversion.dll was not installed because its date ($old_text) is not newer than $new_text." 0
  newer_exists.txt "$d\\newer_exists.txt was not installed because the existing file is newer." 0
  same_date.txt "" 1
  only_if_missing.txt "$d\\only_if_missing.txt was not installed because it already exists." 0
  never.txt "" 0
  shared/current.dll "$d\\shared\\current.dll is up to date." 0
  shared/stale.dll "$d\\shared\\stale.dll is out of date and will be replaced." 1
)
for ((i = 0; i < ${#cases[@]}; i += 3)); do
  name=${cases[i]} line=${cases[i + 1]} replaced=${cases[i + 2]}
  base=$(basename "$name")
  if [ -n "$line" ]; then
    assert_log_has "$log" "$line" "log line for $name"
  else
    assert_log_lacks "$log" "$d\\${name//\//\\}" "no log line for $name"
  fi
  if [ "$replaced" = 1 ]; then
    assert_success "$name was replaced by the entry" cmp -s "$payload/$base" "$target/$name"
  else
    assert_success "$name was kept" cmp -s "$work/before-$base" "$target/$name"
  fi
done

assert_log_has "$log" "$d\\only_if_there.txt was not installed because it does not already exist." \
  "log line for only_if_there.txt"
assert_success "only_if_there.txt was not created" test ! -e "$target/only_if_there.txt"
# A replaced file carries the entry's time stamp.
assert_eq "$(stat -c %Y "$payload/newer.dll")" "$(stat -c %Y "$target/newer.dll")" "time stamp of the replaced DLL"
assert_eq "" "$(failure_lines "$log")" "no failure summary"
e2e_finish
