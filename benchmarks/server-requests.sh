#!/usr/bin/env bash
# Wine server requests per installed file: the cost of one entry that a
# wall-clock time hides in its noise. Two products of small files (SMALL and
# LARGE files, ten folders) are built and installed silently with
# WINEDEBUG=+server in a private prefix; the difference of their request
# counts divided by the difference of their file counts is the per-file
# figure (the start and the end of the run cancel out). Prints the figure and
# the requests that make it up.
#
# usage: benchmarks/server-requests.sh [--files LARGE] [--base SMALL] [--work DIR] [--nsis]
#   --files N  files of the larger product (default 1000)
#   --base N   files of the smaller product (default 100)
#   --work DIR work folder (default benchmarks/.work/requests)
#   --nsis     also count an NSIS zlib installer of the same trees
# Environment: BRISOLT_BIN_DIR=dir with brisolt-build and brisolt-engine.exe
# (default build/bin).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
large=1000 small=100 work="$here/.work/requests" nsis=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --files) large=${2:?--files needs a number}; shift ;;
    --base) small=${2:?--base needs a number}; shift ;;
    --work) work=${2:?--work needs a folder}; shift ;;
    --nsis) nsis=1 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "server-requests.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done
(( large > small )) || { echo "server-requests.sh: --files must exceed --base" >&2; exit 2; }
bin=${BRISOLT_BIN_DIR:-$root/build/bin}
[[ -x "$bin/brisolt-build" && -f "$bin/brisolt-engine.exe" ]] || { echo "server-requests.sh: no binaries in $bin" >&2; exit 1; }

mkdir -p "$work"
work=$(cd "$work" && pwd)
. "$here/lib/wine.sh"
# The engine's automatic mode still opens its progress window: both
# installers run on a private virtual display.
bench_start_display
trap 'bench_end_prefix; bench_stop_display' EXIT
# The shared prefix set-up: made once, its server kept running.
bench_prefix win32 "$work/prefix"

# tree N DIR - N files of 1-16 KB in ten folders, fixed content and stamps.
tree() {
  local n=$1 dir=$2 i
  rm -rf "$dir"
  for ((i = 0; i < n; i++)); do
    mkdir -p "$dir/f$((i % 10))"
    # Each file's content differs (its first line), so no two entries share data.
    { echo "file $i"; head -c $(( (i * 7919 % 16 + 1) * 1024 )) /usr/share/common-licenses/GPL-3; } > "$dir/f$((i % 10))/file$i.txt"
  done
  find "$dir" -exec touch -h -d @1704067200 {} +
}

# requests LOG - the request lines of a +server trace (the replies left out).
requests() { grep -E '^[0-9a-f]+: [a-z_]+\(' "$1" | grep -vE '^[0-9a-f]+: [a-z_]+\(.*\) = [A-Z0-9_]+' || true; }

# count KIND N - installs the N-file product of KIND and prints its request count.
count() {
  local kind=$1 n=$2 target="C:\\req\\$1-$2"
  rm -rf "$WINEPREFIX/drive_c/req"
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  case "$kind" in
    brisolt) WINEDEBUG=+server wine "$work/brisolt-$n.exe" /a "/d:$target" 2> "$work/$kind-$n.trace" || true ;;
    nsis) WINEDEBUG=+server wine "$work/nsis-$n.exe" /S "/D=$target" 2> "$work/$kind-$n.trace" || true ;;
  esac
  wineserver -w 2>/dev/null || true
  local files; files=$(find "$WINEPREFIX/drive_c/req" -type f -name 'file*.txt' | wc -l)
  [[ $files -eq $n ]] || echo "server-requests.sh: $kind installed $files of $n files" >&2
  requests "$work/$kind-$n.trace" | wc -l
}

kinds=(brisolt)
[[ $nsis = 1 ]] && kinds+=(nsis)
for n in "$small" "$large"; do
  tree "$n" "$work/tree-$n"
  cat > "$work/brisolt-$n.toml" <<EOF
[product]
name = "Request Count"
version = "1.0"
publisher = "Brisolt Benchmarks"
default_dir = "Request Count"

[options]
ask_before_restart = true

[[file]]
source = "$work/tree-$n"
name = ""
EOF
  "$bin/brisolt-build" build "$work/brisolt-$n.toml" --engine "$bin/brisolt-engine.exe" -o "$work/brisolt-$n.exe" >/dev/null
  if [[ $nsis = 1 ]]; then
    makensis -V1 -DCORPUS="$work/tree-$n" -DOUTFILE="$work/nsis-$n.exe" -DKEY=RequestCount \
      -DCOMPRESSOR=zlib "$here/nsis/product.nsi" >/dev/null
  fi
done

echo "| installer | requests, $small files | requests, $large files | per file |"
echo "|---|---|---|---|"
for kind in "${kinds[@]}"; do
  a=$(count "$kind" "$small")
  b=$(count "$kind" "$large")
  echo "| $kind | $a | $b | $(awk -v a="$a" -v b="$b" -v s="$small" -v l="$large" 'BEGIN { printf "%.1f", (b - a) / (l - s) }') |"
done
echo
for kind in "${kinds[@]}"; do
  echo "Most frequent requests of $kind per file (the $large-file run less the $small-file run):"
  echo
  LC_ALL=C join -a2 -e0 -o 0,1.2,2.2 \
    <(requests "$work/$kind-$small.trace" | sed -E 's/^[0-9a-f]+: ([a-z_]+)\(.*/\1/' | sort | uniq -c | awk '{print $2, $1}' | LC_ALL=C sort) \
    <(requests "$work/$kind-$large.trace" | sed -E 's/^[0-9a-f]+: ([a-z_]+)\(.*/\1/' | sort | uniq -c | awk '{print $2, $1}' | LC_ALL=C sort) |
    awk -v s="$small" -v l="$large" '{ d = ($3 - $2) / (l - s); if (d >= 0.05) printf "%.2f %s\n", d, $1 }' | sort -rn | head -15 |
    awk '{ printf "- `%s`: %s\n", $2, $1 }'
  echo
done
wineserver -k 2>/dev/null || true
