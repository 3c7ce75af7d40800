#!/usr/bin/env bash
# Peak memory and time of brisolt-build for products of a given size.
#   benchmarks/builder/peak_memory.sh SIZE_MB [SIZE_MB...]
# Each product is a folder of real files: Wine's 32-bit PE files
# (/usr/lib/i386-linux-gnu/wine/i386-windows), copied round-robin into
# numbered sub-folders until the size is reached. It is built at the fast
# and at the maximal level under /usr/bin/time -v; the table gives the peak
# resident set, the wall time and the sizes. BUILDER (default
# build/bin/brisolt-build) and ENGINE (build/bin/brisolt-engine.exe) choose
# the binaries, WORK (default benchmarks/.work/builder) the scratch folder,
# LEVELS (default "fast max") the levels.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
builder=${BUILDER:-$root/build/bin/brisolt-build}
engine=${ENGINE:-$root/build/bin/brisolt-engine.exe}
work=${WORK:-$root/benchmarks/.work/builder}
source=/usr/lib/i386-linux-gnu/wine/i386-windows
[ -d "$source" ] || { echo "no $source (package wine32)" >&2; exit 1; }
mkdir -p "$work"

# make_product DIR SIZE_MB - the product folder, made once per size.
make_product() {
  local dir=$1 want=$(($2 * 1000000)) have=0 round=0 f size
  [ -f "$dir/.complete" ] && return 0
  rm -rf "$dir"
  mkdir -p "$dir"
  mapfile -t files < <(find "$source" -maxdepth 1 -type f | sort)
  while [ "$have" -lt "$want" ]; do
    mkdir -p "$dir/copy$round"
    for f in "${files[@]}"; do
      size=$(stat -c %s "$f")
      [ $((have + size)) -gt "$want" ] && break 2
      cp "$f" "$dir/copy$round/"
      have=$((have + size))
    done
    round=$((round + 1))
  done
  touch "$dir/.complete"
}

printf '| product | level | entries | input bytes | installer bytes | peak RSS | wall time |\n|---|---|---|---|---|---|---|\n'
for mb in "$@"; do
  product=$work/product-$mb
  make_product "$product" "$mb"
  for level in ${LEVELS:-fast max}; do
    printf '[product]\nname = "Bench %s"\n[options]\nuninstaller = false\n[[file]]\nsource = "%s"\nname = ""\n' \
      "$mb" "$product" >"$work/p.toml"
    out=$work/setup-$mb-$level.exe
    /usr/bin/time -v "$builder" build "$work/p.toml" --engine "$engine" --level "$level" -q -o "$out" 2>"$work/time.txt" ||
      { cat "$work/time.txt" >&2; exit 1; }
    peak=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time.txt")
    wall=$(awk '/Elapsed \(wall clock\)/ {print $NF}' "$work/time.txt")
    entries=$(find "$product" -type f ! -name .complete | wc -l)
    input=$(find "$product" -type f ! -name .complete -printf '%s\n' | awk '{s += $1} END {printf "%.0f", s}')
    printf '| %s MB | %s | %d | %d | %d | %d MB | %s |\n' "$mb" "$level" "$entries" "$input" "$(stat -c %s "$out")" \
      $((peak / 1024)) "$wall"
    rm -f "$out"
  done
done
