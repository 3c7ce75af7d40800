#!/usr/bin/env bash
# Broken records of a registry text are reported in the log and in the
# failure summary, each on its own; the records around them are applied and
# nothing of a broken record is written.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/registry_bad
target=$(drive_c)/RegistryBadTest
build_setup "$fixture/brisolt.toml" "$work/setup.exe"
run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "exit code"

log=$(install_log "$target")
summary=$(failure_lines "$log")
body=$(sed '/^\*\*\* FAILURE SUMMARY \*\*\*$/,$d' <<<"$log")
long=$(printf 'k%.0s' $(seq 256))
base='\HKLM\Software\Brisolt Bad'
for line in \
  "Illegal registry entry: $base\\Quote,Name,1,\"never closed,0,0" \
  "Illegal registry entry: $base\\Type,Name,sz,data,0,0" \
  "Failed to create registry key: $base\\$long" \
  "Illegal registry entry: $base\\Binary,Name,3,0a0,0,0" \
  "Illegal registry entry: $base\\Three,Name,1"; do
  assert_log_has "$summary" "$line" "failure summary: ${line:0:60}"
  assert_log_has "$body" "$line" "log: ${line:0:60}"
done

key='HKLM\Software\Brisolt Bad'
assert_eq "$(printf 'REG_SZ\tfirst')" "$(regcheck get "$key\\Good" Before)" "the record before is applied"
assert_eq "$(printf 'REG_SZ\tlast')" "$(regcheck get "$key\\Good" After)" "the record after is applied"
assert_eq "Good" "$(regcheck keys "$key")" "no key of a broken record is created"
e2e_finish
