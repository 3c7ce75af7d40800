#!/usr/bin/env bash
# Writer-thread benchmark: the silent installation of one corpus by two
# engines side by side - "before" (another build, e.g. main's) and "after"
# (this tree's) - the after engine also at fixed writer counts
# (BRISOLT_WRITERS), with NSIS zlib and `wine xcopy` of the raw tree as the
# peers, in rotated rounds in one prefix. Prints every round's times, the
# per-round ratios and their medians as Markdown. Each installation is
# checked (every payload file with its size, no "*brisolt*" leftover); the
# uninstallations are not measured (the target is removed between runs).
#
# usage: benchmarks/writers.sh --before DIR [--after DIR] [--corpus NAME] [--rounds N]
#                              [--writers "1 2 8"] [--level default|max] [--work DIR]
#   --before DIR   brisolt-build and brisolt-engine.exe of the engine before
#   --after DIR    the same of the engine after (default: build/bin of this tree)
#   --corpus NAME  small-files (default), full, quick or large-file (as run.sh)
#   --rounds N     rotated rounds (default 3)
#   --writers LIST the fixed writer counts the after engine also runs with, as
#                  "after wN" (default "1 2 8"; 0 and 1 are the sequential
#                  walk); "after" itself runs with the engine's default
#   --level L      the builder's level of both installers (default: default)
#   --work DIR     work folder (default benchmarks/.work-writers): corpus,
#                  installers, prefix
set -euo pipefail

BENCH_HERE=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$BENCH_HERE/.." && pwd)
command_line="benchmarks/writers.sh $*"
before_dir="" after_dir=$root/build/bin corpus_name=small-files rounds=3 writers="1 2 8" level=default
work=$BENCH_HERE/.work-writers
while [[ $# -gt 0 ]]; do
  case "$1" in
    --before) before_dir=${2:?}; shift ;;
    --after) after_dir=${2:?}; shift ;;
    --corpus) corpus_name=${2:?}; shift ;;
    --rounds) rounds=${2:?}; shift ;;
    --writers) writers=${2?}; shift ;;
    --level) level=${2:?}; shift ;;
    --work) work=${2:?}; shift ;;
    -h|--help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "writers.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[[ -n "$before_dir" ]] || { echo "writers.sh: --before DIR is needed" >&2; exit 2; }
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "writers.sh: --rounds must be a positive number" >&2; exit 2; }
for dir in "$before_dir" "$after_dir"; do
  [[ -x "$dir/brisolt-build" && -f "$dir/brisolt-engine.exe" ]] ||
    { echo "writers.sh: no brisolt-build and brisolt-engine.exe in $dir" >&2; exit 1; }
done

. "$BENCH_HERE/lib/stats.sh"
. "$BENCH_HERE/lib/wine.sh"
. "$BENCH_HERE/lib/installers.sh"
note() { echo "bench: $*" >&2; }
mkdir -p "$work"
work=$(cd "$work" && pwd)
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

BENCH_CORPUS=$work/corpus-$corpus_name
case "$corpus_name" in
  full|quick)
    read -r corpus_files corpus_bytes < <("$BENCH_HERE/corpus/make-corpus.sh" \
      "$BENCH_HERE/corpus/$corpus_name.list" "$BENCH_CORPUS") ;;
  small-files|large-file)
    read -r corpus_files corpus_bytes < <("$BENCH_HERE/corpus/make-synthetic.sh" "$corpus_name" \
      "$BENCH_HERE/corpus/full.list" "$BENCH_CORPUS") ;;
  *) echo "writers.sh: --corpus is small-files, full, quick or large-file" >&2; exit 2 ;;
esac
note "corpus $corpus_name: $corpus_files files, $corpus_bytes bytes"
BENCH_OUT=$work/out-$corpus_name-$level
mkdir -p "$BENCH_OUT"
payload_listing "$BENCH_CORPUS" > "$BENCH_OUT/payload.listing"
BENCH_MSI=0
prepare_sources

# Both Brisolt installers come from the same project, each with its own
# builder and engine.
level_flag=()
[[ "$level" == max ]] && level_flag=(--level max)
for side in before after; do
  dir=$before_dir
  [[ $side == after ]] && dir=$after_dir
  "$dir/brisolt-build" build "$BENCH_OUT/brisolt-default.toml" --engine "$dir/brisolt-engine.exe" \
    "${level_flag[@]}" -o "$BENCH_OUT/$side.exe" > "$BENCH_OUT/$side.build.log" 2>&1 ||
    { cat "$BENCH_OUT/$side.build.log" >&2; exit 1; }
done
build_installer nsis-zlib || { cat "$BENCH_OUT/nsis-zlib.build.log" >&2; exit 1; }

kinds=(before after)
for n in $writers; do kinds+=("w$n"); done
kinds+=(nsis-zlib raw-copy)
nk=${#kinds[@]}

# run_kind KIND LIMIT - one measured installation of KIND into its emptied
# folder (RUN_SECONDS); false when it did not install the payload.
run_kind() {
  local kind=$1 limit=$2 dir; dir=$(target_win "$1")
  case "$kind" in
    before) measured_wine "$limit" "$(win_path "$BENCH_OUT/before.exe")" /a "/d:$dir" ;;
    after) measured_wine "$limit" "$(win_path "$BENCH_OUT/after.exe")" /a "/d:$dir" ;;
    w*) BRISOLT_WRITERS=${kind#w} measured_wine "$limit" "$(win_path "$BENCH_OUT/after.exe")" /a "/d:$dir" ;;
    *) install_installer "$kind" "$limit" ;;
  esac
  [[ "$RUN_STATUS" != timeout ]] && installed_ok "$kind" &&
    [[ -z "$(find "$(target_unix "$kind")" -iname '*brisolt*' -print -quit)" ]]
}
clean_kind() {
  rm -rf "$(target_unix "$1")"
  local key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\BrisoltBenchDefault"
  case "$1" in
    nsis-zlib|raw-copy) clean_target "$1" ;;
    *) wine reg delete "$key" /f >/dev/null 2>&1 || true ;;
  esac
}

# The engine opens its progress window even in automatic mode: a private
# virtual display.
bench_start_display
trap 'bench_end_prefix; bench_stop_display' EXIT
bench_prefix win32 "$work/prefix-win32"
limit=600
declare -A t peak
# One unmeasured run of each: the caches and the prefix's first starts.
for kind in "${kinds[@]}"; do
  clean_kind "$kind"
  run_kind "$kind" "$limit" || { echo "writers.sh: $kind did not install the payload (status $RUN_STATUS)" >&2; exit 1; }
  clean_kind "$kind"
done
for ((r = 0; r < rounds; r++)); do
  for ((i = 0; i < nk; i++)); do
    kind=${kinds[$(( (i + r) % nk ))]}
    clean_kind "$kind"
    sync
    run_kind "$kind" "$limit" || { echo "writers.sh: $kind did not install the payload in round $((r + 1))" >&2; exit 1; }
    t[$kind,$r]=$RUN_SECONDS
    peak[$kind]+="$RUN_PEAK_KIB "
    clean_kind "$kind"
  done
  note "round $((r + 1))/$rounds done"
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

# The table: every round's times and the ratios of interest, then medians
# (of the times, and of the per-round ratios).
ratio_cols=("after:nsis-zlib" "after:raw-copy" "after:before" "before:nsis-zlib")
for n in $writers; do ratio_cols+=("w$n:nsis-zlib"); done
header="| round |"; rule="|---|"
for kind in "${kinds[@]}"; do header+=" ${kind/raw-copy/wine xcopy} |"; rule+="---|"; done
for c in "${ratio_cols[@]}"; do header+=" ${c%%:*} ÷ ${c#*:} |"; rule+="---|"; done
echo "Command: \`$command_line\`; $(nproc) processors; load $load_start at the start, $load_end at the end."
echo "Corpus \`$corpus_name\`: $corpus_files files, $corpus_bytes bytes; level $level; Wine $(wine --version), prefix win32."
echo
echo "${header/raw-copy/wine xcopy}"
echo "$rule"
declare -A ratios
for ((r = 0; r < rounds; r++)); do
  line="| $((r + 1)) |"
  for kind in "${kinds[@]}"; do line+=" ${t[$kind,$r]} s |"; done
  for c in "${ratio_cols[@]}"; do
    q=$(ratio "${t[${c%%:*},$r]}" "${t[${c#*:},$r]}")
    ratios[$c]+="$q "
    line+=" $q |"
  done
  echo "$line"
done
line="| median |"
for kind in "${kinds[@]}"; do
  values=()
  for ((r = 0; r < rounds; r++)); do values+=("${t[$kind,$r]}"); done
  line+=" $(median "${values[@]}") s |"
done
for c in "${ratio_cols[@]}"; do
  # shellcheck disable=SC2086
  line+=" $(median ${ratios[$c]} | awk '{ printf "%.2f", $1 }') |"
done
echo "$line"
echo
echo "Peak memory (maximum resident set of the installing Wine process), medians:"
echo
line1="|"; line2="|"; line3="|"
for kind in "${kinds[@]}"; do
  line1+=" ${kind/raw-copy/wine xcopy} |"; line2+="---|"
  # shellcheck disable=SC2086
  line3+=" $(mib_from_kib "$(median ${peak[$kind]} | awk '{ printf "%d", $1 }')") MiB |"
done
printf '%s\n%s\n%s\n' "$line1" "$line2" "$line3"
