#!/usr/bin/env bash
# Runs one libFuzzer executable for a fixed number of inputs.
# Usage: run-fuzzer.sh FUZZER SEED_CORPUS_DIR WORK_DIR
# New inputs go to WORK_DIR (listed first, so libFuzzer writes there), the
# seed corpus in the source tree is only read. Crash files land in WORK_DIR.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3
runs=${BRISOLT_FUZZ_RUNS:-20000}
rm -rf "$work"
mkdir -p "$work/corpus"
dirs=("$work/corpus")
[ -d "$seeds" ] && dirs+=("$seeds")
exec "$fuzzer" -runs="$runs" -max_len=65536 -artifact_prefix="$work/" "${dirs[@]}"
