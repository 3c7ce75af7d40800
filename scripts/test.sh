#!/usr/bin/env bash
# Builds, then runs the whole test suite with ctest: native unit tests, the
# Windows unit tests and end-to-end tests under Wine (both prefixes), and the
# fuzzers for a fixed number of inputs.
#   scripts/test.sh [ctest options...]     e.g. scripts/test.sh -L wine
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BRISOLT_BUILD_DIR:-$root/build}

start=$(date +%s)
"$root/scripts/build.sh"
built=$(date +%s)
rc=0
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure \
  --timeout "${BRISOLT_TEST_TIMEOUT:-900}" "$@" || rc=$?
end=$(date +%s)
echo "test: build $((built - start)) s, tests $((end - built)) s, total $((end - start)) s"
exit $rc
