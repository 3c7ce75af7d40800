#!/usr/bin/env bash
# Peak resident memory and time of the installing process: Brisolt (and,
# with --base, a second Brisolt build to compare with) against NSIS zlib on
# one corpus, in one win32 prefix on a private virtual display, the kinds
# rotated in every round. The peak is the largest VmHWM of the installer's
# process tree, sampled every 50 ms. Prints one line per installation and
# the medians.
#
# usage: benchmarks/peak-memory.sh [--corpus full|large-file|one-file] [--runs N] [--work DIR] [--base BIN_DIR]
#   --corpus NAME  full (default: corpus/full.list, 115 MB), large-file (one 1 GB file) or
#                  one-file (one 3-byte file: the installer's own base cost)
#   --runs N       rounds (default 3)
#   --work DIR     work folder (default benchmarks/.work/memory)
#   --base DIR     a second pair of brisolt-build and brisolt-engine.exe, measured as "base"
# Environment: BRISOLT_BIN_DIR=dir with brisolt-build and brisolt-engine.exe
# (default build/bin).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
corpus=full runs=3 work="$here/.work/memory" base=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --corpus) corpus=${2:?--corpus needs a name}; shift ;;
    --runs) runs=${2:?--runs needs a number}; shift ;;
    --work) work=${2:?--work needs a folder}; shift ;;
    --base) base=${2:?--base needs a folder}; shift ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "peak-memory.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "peak-memory.sh: --runs must be a positive number" >&2; exit 2; }
bin=${BRISOLT_BIN_DIR:-$root/build/bin}
for d in "$bin" ${base:+"$base"}; do
  [[ -x "$d/brisolt-build" && -f "$d/brisolt-engine.exe" ]] || { echo "peak-memory.sh: no binaries in $d" >&2; exit 1; }
done

# one_file_corpus DIR - a tree of one 3-byte file, so that what the process
# holds is the installer's base: the program, its windows and Wine's libraries.
one_file_corpus() {
  rm -rf "$1"
  mkdir -p "$1"
  printf 'abc' > "$1/one.txt"
  touch -d '2020-01-01 00:00:00 UTC' "$1/one.txt"
  echo "1 3"
}

mkdir -p "$work"
work=$(cd "$work" && pwd)
case "$corpus" in
  full) read -r files bytes < <("$here/corpus/make-corpus.sh" "$here/corpus/full.list" "$work/corpus-full") ;;
  large-file) read -r files bytes < <("$here/corpus/make-synthetic.sh" large-file "$here/corpus/full.list" "$work/corpus-large-file") ;;
  one-file) read -r files bytes < <(one_file_corpus "$work/corpus-one-file") ;;
  *) echo "peak-memory.sh: --corpus is full, large-file or one-file" >&2; exit 2 ;;
esac
tree=$work/corpus-$corpus
echo "corpus $corpus: $files files, $bytes bytes" >&2

cat > "$work/product.toml" <<EOF
[product]
name = "Peak Memory"
version = "1.0"
publisher = "Brisolt Benchmarks"
default_dir = "Peak Memory"

[options]
ask_before_restart = true

[[file]]
source = "$tree"
name = ""
EOF
kinds=(brisolt)
"$bin/brisolt-build" build "$work/product.toml" --engine "$bin/brisolt-engine.exe" -o "$work/brisolt.exe" >&2
if [[ -n "$base" ]]; then
  kinds+=(base)
  "$base/brisolt-build" build "$work/product.toml" --engine "$base/brisolt-engine.exe" -o "$work/base.exe" >&2
fi
kinds+=(nsis)
makensis -V1 -DCORPUS="$tree" -DOUTFILE="$work/nsis.exe" -DKEY=PeakMemory -DCOMPRESSOR=zlib "$here/nsis/product.nsi" >&2

. "$here/lib/wine.sh"
bench_start_display
trap 'bench_end_prefix; bench_stop_display' EXIT
# The shared prefix set-up: made once, its server kept running.
bench_prefix win32 "$work/prefix"

descendants() {
  local p
  echo "$1"
  for p in $(pgrep -P "$1" 2>/dev/null); do descendants "$p"; done
}

# measure KIND - installs KIND's installer silently; prints "<seconds> <peak KB>".
measure() {
  local kind=$1 start end pid peak=0 p hwm
  rm -rf "$WINEPREFIX/drive_c/peak"
  start=$(date +%s.%N)
  case "$kind" in
    nsis) wine "$work/nsis.exe" /S "/D=C:\\peak\\$kind" >/dev/null 2>&1 & ;;
    *) wine "$work/$kind.exe" /a "/d:C:\\peak\\$kind" >/dev/null 2>&1 & ;;
  esac
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    for p in $(descendants "$pid"); do
      hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$p/status" 2>/dev/null || true)
      [[ -n "$hwm" && "$hwm" -gt "$peak" ]] && peak=$hwm
    done
    sleep 0.05
  done
  wait "$pid" || true
  end=$(date +%s.%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') $peak"
}

echo "| round | installer | time | peak resident memory |"
echo "|---|---|---|---|"
declare -A times peaks
for ((r = 1; r <= runs; r++)); do
  for kind in "${kinds[@]}"; do
    read -r t k < <(measure "$kind")
    times[$kind]+="$t "
    peaks[$kind]+="$k "
    echo "| $r | $kind | $t s | $((k / 1024)) MiB ($k KB) |"
  done
done
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
echo
for kind in "${kinds[@]}"; do
  echo "median $kind: $(echo "${times[$kind]}" | median) s, $(echo "${peaks[$kind]}" | median) KB"
done
