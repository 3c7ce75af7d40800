#!/usr/bin/env bash
# Builds a benchmark payload tree from a corpus list (full.list or quick.list):
# each "destination source" line copies the source file to the destination
# below OUT_DIR; a .gz source is stored decompressed. All files get one fixed
# time stamp so that every installer of the run packs identical inputs.
# The tree is rebuilt only when the list changed (a stamp file holds its hash).
#
# usage: benchmarks/corpus/make-corpus.sh LIST OUT_DIR
# prints: "<files> <bytes>" of the tree on stdout; missing sources on stderr.
set -euo pipefail

list=${1:?usage: make-corpus.sh LIST OUT_DIR}
out=${2:?usage: make-corpus.sh LIST OUT_DIR}
stamp_file=$out.stamp
want=$(sha256sum "$list" | cut -d' ' -f1)

if [[ -f "$stamp_file" && "$(cat "$stamp_file")" == "$want" && -d "$out" ]]; then
  :
else
  rm -rf "$out" "$stamp_file"
  mkdir -p "$out"
  missing=0
  while read -r dest src; do
    [[ -z "$dest" || "$dest" == \#* ]] && continue
    # Destinations come from our own list, but a stray ".." or absolute path
    # must still not write outside the tree.
    if [[ "$dest" == /* || "$dest" == *..* ]]; then
      echo "make-corpus: bad destination '$dest'" >&2
      exit 1
    fi
    if [[ ! -f "$src" ]]; then
      echo "make-corpus: missing $src" >&2
      missing=$((missing + 1))
      continue
    fi
    mkdir -p "$out/$(dirname "$dest")"
    case "$src" in
      *.gz) gzip -dc "$src" > "$out/$dest" ;;
      *) cp "$src" "$out/$dest" ;;
    esac
  done < "$list"
  # 2024-01-01 00:00 UTC: any fixed time works, it only has to be the same.
  find "$out" -exec touch -h -d @1704067200 {} +
  [[ $missing -gt 0 ]] && echo "make-corpus: $missing sources missing" >&2
  echo "$want" > "$stamp_file"
fi

files=$(find "$out" -type f | wc -l)
bytes=$(find "$out" -type f -printf '%s\n' | awk '{s += $1} END {printf "%d", s}')
echo "$files $bytes"
