#!/usr/bin/env bash
# Compression benchmark: our block codec at each level and block size, side
# by side with gzip -9, lz4 -12 and xz -9 on the same corpus, in one run.
# Prints a Markdown table (sizes in bytes and MB, speeds in MB/s of input;
# the external tools are single-threaded, ours is shown on all cores and on
# one; decompression is always one thread).
#
# usage: benchmarks/compression/run.sh [work-dir]
#   BLOCKBENCH=path   use this blockbench binary instead of building one
#   THREADS=n         compression threads of our codec (default: all cores)
#   LEVELS="1 2 3"    levels to run (1 fast, 2 maximal: range-coded, 3 maximal
#                     bit-stream); BLOCKS="65536 4194304 ..." block sizes
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${1:-$(mktemp -d /tmp/brisolt-compression.XXXXXX)}
mkdir -p "$work"
levels=${LEVELS:-"1 2 3"}
blocks=${BLOCKS:-"65536 4194304 8388608 33554432"}
threads=${THREADS:-0}

# --- corpus ---------------------------------------------------------------
corpus="$work/corpus.bin"
: > "$corpus"
missing=0
files=()
while IFS= read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  if [[ -f "$line" ]]; then
    files+=("$line")
    cat "$line" >> "$corpus"
  else
    echo "missing: $line" >&2
    missing=$((missing + 1))
  fi
done < "$here/corpus.list"
size=$(stat -c %s "$corpus")
echo "corpus: ${#files[@]} files, $size bytes, $missing missing" >&2

# --- our benchmark program ------------------------------------------------
bench=${BLOCKBENCH:-}
if [[ -z "$bench" ]]; then
  bench="$work/blockbench"
  # Only the codec and what it links from the core library.
  g++ -std=c++20 -O2 -DNDEBUG -pthread -I"$root" "$here/blockbench.cpp" \
    "$root"/core/BlockCodec.cpp "$root"/core/String.cpp "$root"/core/Fatal.cpp \
    "$root"/core/Memory.cpp "$root"/core/TextFormat.cpp "$root"/core/LzrBlock.cpp "$root"/core/compress/*.cpp -o "$bench"
fi

now() { date +%s.%N; }
mbps() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.1f", b / 1e6 / s }'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.2f", b / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# Best of three runs of a command, in seconds.
best_of() {
  local best=""
  for _ in 1 2 3; do
    local t0 t1 t
    t0=$(now); "$@" > /dev/null; t1=$(now)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
    if [[ -z "$best" ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

gzip_size=""
rows=()
tool() {  # name, compress command, decompress command, suffix
  local name=$1 comp=$2 decomp=$3 out="$work/corpus.$4"
  local t0 t1
  t0=$(now); bash -c "$comp < '$corpus' > '$out'"; t1=$(now)
  local csize ctime dtime
  csize=$(stat -c %s "$out")
  ctime=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
  dtime=$(best_of bash -c "$decomp < '$out'")
  [[ "$name" == "gzip -9" ]] && gzip_size=$csize
  local c; c=$(mbps "$size" "$ctime")
  rows+=("| $name | - | $csize | $(mb "$csize") | RATIO:$csize | $c | $c | $(mbps "$size" "$dtime") |")
}

tool "gzip -9" "gzip -9 -c" "gzip -d -c" gz
tool "lz4 -12" "lz4 -12 -q -c" "lz4 -d -q -c" lz4
tool "xz -9" "xz -9 -c -T1" "xz -d -c" xz
if command -v zstd >/dev/null; then
  tool "zstd -19 --long=25" "zstd -19 --long=25 -q -c" "zstd -d --long=25 -q -c" zst
fi

for level in $levels; do
  for block in $blocks; do
    read -r _ _ _ outsize cspeed dspeed < <("$bench" -l "$level" -b "$block" -t "$threads" "$corpus")
    read -r _ _ _ _ cspeed1 _ < <("$bench" -l "$level" -b "$block" -t 1 -r 1 "$corpus")
    rows+=("| brisolt level $level | $((block / 1024)) KiB | $outsize | $(mb "$outsize") | RATIO:$outsize | $cspeed | $cspeed1 | $dspeed |")
  done
done

echo "| codec | block | bytes | MB | vs gzip -9 | compress MB/s | compress MB/s, 1 thread | decompress MB/s |"
echo "|---|---|---|---|---|---|---|---|"
for r in "${rows[@]}"; do
  n=${r##*RATIO:}; n=${n%% *}
  echo "${r/RATIO:$n/$(ratio "$n" "$gzip_size")}"
done
echo
echo "Corpus: ${#files[@]} files, $size bytes ($(mb "$size") MB). Threads: ${threads/#0/all cores}."
