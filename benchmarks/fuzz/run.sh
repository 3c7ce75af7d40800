#!/usr/bin/env bash
# Long fuzzing runs: every fuzzer of build/bin/fuzz for a fixed time, as many
# at once as there are CPUs, each starting from its seed corpus. The test
# command runs the same fuzzers for a fixed number of inputs only.
#
# usage: benchmarks/fuzz/run.sh [--seconds N] [--work DIR] [NAME_fuzz ...]
#   --seconds N  time per fuzzer (default 300)
#   --work DIR   corpus growth, logs and crash files (default benchmarks/.work/fuzz)
#   NAME_fuzz    only these fuzzers (default: all)
# Environment: BRISOLT_BUILD_DIR (default build/) holds bin/fuzz; run
# scripts/build.sh first. Prints a markdown table; exits 1 when a fuzzer found
# a crash, a leak or a time-out (its reproducer stays in the work folder).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${BRISOLT_BUILD_DIR:-$root/build}
seconds=300
work=$root/benchmarks/.work/fuzz
names=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seconds) seconds=${2:?--seconds needs a number}; shift ;;
    --work) work=${2:?--work needs a folder}; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz/run.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
    *) names+=("$1") ;;
  esac
  shift
done
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz/run.sh: --seconds must be a positive number" >&2; exit 2; }
if [[ ${#names[@]} -eq 0 ]]; then
  for f in "$build"/bin/fuzz/*_fuzz; do [[ -x "$f" ]] && names+=("$(basename "$f")"); done
fi
[[ ${#names[@]} -gt 0 ]] || { echo "fuzz/run.sh: no fuzzers in $build/bin/fuzz (run scripts/build.sh)" >&2; exit 1; }

run_one() {
  local name=$1 dir=$work/$1 seeds=$root/tests/fuzz/corpus/$1
  mkdir -p "$dir/corpus"
  local args=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$dir/" "$dir/corpus")
  [[ -d "$seeds" ]] && args+=("$seeds")
  local rc=0
  "$build/bin/fuzz/$name" "${args[@]}" >"$dir/log.txt" 2>&1 || rc=$?
  echo "$rc" >"$dir/rc"
}

jobs_max=$(nproc)
for name in "${names[@]}"; do
  [[ -x "$build/bin/fuzz/$name" ]] || { echo "fuzz/run.sh: no fuzzer $name" >&2; exit 2; }
  while [[ $(jobs -rp | wc -l) -ge $jobs_max ]]; do wait -n || true; done
  run_one "$name" &
done
wait

echo "Fuzzing $(date -u '+%Y-%m-%d %H:%M UTC'), $seconds s per fuzzer, commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)."
echo
echo "| fuzzer | inputs run | coverage | corpus files | result |"
echo "|---|---|---|---|---|"
failed=0
for name in "${names[@]}"; do
  dir=$work/$name log=$dir/log.txt
  runs=$(grep -o 'Done [0-9]* runs' "$log" | grep -o '[0-9]*' || echo "-")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo "-")
  files=$(find "$dir/corpus" -type f | wc -l)
  result=ok
  if [[ "$(cat "$dir/rc")" != 0 ]]; then
    result="found: $(ls "$dir" | grep -E '^(crash|leak|timeout|oom)-' | head -1)"
    failed=1
  fi
  echo "| $name | ${runs:--} | ${cov:--} | $files | $result |"
done
exit $failed
