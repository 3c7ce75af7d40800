#!/usr/bin/env bash
# Installer benchmark: Brisolt side by side with NSIS (zlib and solid LZMA)
# and, optionally, an MSI built with wixl, on one payload, in one run. Prints
# a Markdown table of the figures as ratios against the peers, and the raw
# medians. Every measurement is repeated; the tables hold medians. The last
# figure is the time from starting an interactive installer to its first
# page, against an NSIS Modern UI installer (benchmarks/lib/first_page.sh).
#
# usage: benchmarks/run.sh [--quick] [--corpus NAME] [--runs N] [--no-msi] [--prefix-kind win32|win64]
#                          [--work DIR] [--results FILE]
#   --quick        the small corpus (corpus/quick.list) instead of corpus/full.list
#   --corpus NAME  full (default), quick, small-files (20,000 files of 1-16 KB in
#                  200 folders) or large-file (one file of 1 GB); the last two
#                  are made by corpus/make-synthetic.sh from the full list's files
#   --runs N       repetitions of every build, installation and uninstallation (default 5)
#   --no-msi       leave out the MSI peer
#   --prefix-kind  Wine prefix kind of the installations (default win32)
#   --work DIR     work folder (default benchmarks/.work): corpus, build, prefix, installers
#   --results FILE also write the table as the "Installer" section of FILE
#                  (other sections of FILE are kept)
#   --first-page-only  only the last figure (no corpus, no builds), printed
#                  as the two medians and every measurement
# Environment: BRISOLT_BIN_DIR=dir with brisolt-build and brisolt-engine.exe
# (default: a Release build made in the work folder), BENCH_BLOCK=block size
# of both Brisolt installers (default: the builder's, 8388608 bytes at the
# fast level and 67108864 at the maximal one).
set -euo pipefail

BENCH_HERE=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$BENCH_HERE/.." && pwd)
command_line="benchmarks/run.sh $*"
# The commit and the machine's load when the run starts: the binaries are
# built from this tree, and other work on the machine moves the times.
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [[ -n "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ]]; then commit+=" with local changes"; fi
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

first_page_only=0 corpus_name="" quick=0 runs=5 BENCH_MSI=1 prefix_kind=win32 work="$BENCH_HERE/.work" results=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --quick) quick=1 ;;
    --corpus) corpus_name=${2:?--corpus needs a name}; shift ;;
    --runs) runs=${2:?--runs needs a number}; shift ;;
    --no-msi) BENCH_MSI=0 ;;
    --prefix-kind) prefix_kind=${2:?--prefix-kind needs win32 or win64}; shift ;;
    --work) work=${2:?--work needs a folder}; shift ;;
    --results) results=${2:?--results needs a file}; shift ;;
    --first-page-only) first_page_only=1 ;;
    -h|--help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: --runs must be a positive number" >&2; exit 2; }
[[ "$prefix_kind" == win32 || "$prefix_kind" == win64 ]] || { echo "run.sh: --prefix-kind is win32 or win64" >&2; exit 2; }
[[ -n "$results" && "$results" != /* ]] && results="$PWD/$results"

. "$BENCH_HERE/lib/stats.sh"
. "$BENCH_HERE/lib/wine.sh"
. "$BENCH_HERE/lib/installers.sh"
. "$BENCH_HERE/lib/first_page.sh"

note() { echo "bench: $*" >&2; }

BRISOLT_BENCH_DEPS=1 "$root/scripts/install-deps.sh" >&2
if [[ $BENCH_MSI = 1 ]] && ! command -v wixl >/dev/null; then
  note "wixl not found: the MSI peer is left out"
  BENCH_MSI=0
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)

# --- Brisolt binaries ---------------------------------------------------------
bin_dir=${BRISOLT_BIN_DIR:-}
if [[ -z "$bin_dir" ]]; then
  note "building brisolt-build and the engine (Release) in $work/build"
  cmake -S "$root" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DBRISOLT_FUZZ=OFF \
    -DBRISOLT_SANITIZE=OFF > "$work/build.log" 2>&1
  cmake --build "$work/build" --parallel "$(nproc)" >> "$work/build.log" 2>&1 ||
    { tail -20 "$work/build.log" >&2; exit 1; }
  bin_dir=$work/build/bin
fi
BENCH_BUILDER=$bin_dir/brisolt-build
BENCH_ENGINE=$bin_dir/brisolt-engine.exe
BENCH_UIDRIVER=$bin_dir/win/uidriver.exe
[[ -x "$BENCH_BUILDER" ]] || { echo "run.sh: no $BENCH_BUILDER" >&2; exit 1; }
[[ -f "$BENCH_ENGINE" ]] || { echo "run.sh: no $BENCH_ENGINE" >&2; exit 1; }
[[ -f "$BENCH_UIDRIVER" ]] || BENCH_UIDRIVER=""
BENCH_BLOCK=${BENCH_BLOCK:-}
# The block sizes the builder picks when none is named (builder/Project.h).
block_default=${BENCH_BLOCK:-8388608}
block_max=${BENCH_BLOCK:-67108864}

# --- only the first page -------------------------------------------------------
if [[ $first_page_only = 1 ]]; then
  [[ -n "$BENCH_UIDRIVER" ]] || { echo "run.sh: no $bin_dir/win/uidriver.exe" >&2; exit 1; }
  BENCH_OUT=$work/out-first-page
  mkdir -p "$BENCH_OUT"
  bench_start_display
  trap 'bench_end_prefix; bench_stop_display' EXIT
  bench_prefix "$prefix_kind" "$work/prefix-$prefix_kind"
  # One unmeasured pair first: the prefix's first start of each program.
  measure_first_pages "$BENCH_OUT/first-page" 1
  measure_first_pages "$BENCH_OUT/first-page" "$runs"
  echo "first page, Brisolt greeting: $FIRST_PAGE_BRISOLT s (runs: $FIRST_PAGE_BRISOLT_ALL)"
  echo "first page, NSIS Modern UI welcome: $FIRST_PAGE_NSIS s (runs: $FIRST_PAGE_NSIS_ALL)"
  echo "ratio (Brisolt / NSIS): $(ratio "$FIRST_PAGE_BRISOLT" "$FIRST_PAGE_NSIS")"
  exit 0
fi

# --- corpus -------------------------------------------------------------------
if [[ -z "$corpus_name" ]]; then
  if [[ $quick = 1 ]]; then corpus_name=quick; else corpus_name=full; fi
fi
BENCH_CORPUS=$work/corpus-$corpus_name
case "$corpus_name" in
  full|quick)
    read -r corpus_files corpus_bytes < <("$BENCH_HERE/corpus/make-corpus.sh" \
      "$BENCH_HERE/corpus/$corpus_name.list" "$BENCH_CORPUS") ;;
  small-files|large-file)
    read -r corpus_files corpus_bytes < <("$BENCH_HERE/corpus/make-synthetic.sh" "$corpus_name" \
      "$BENCH_HERE/corpus/full.list" "$BENCH_CORPUS") ;;
  *) echo "run.sh: --corpus is full, quick, small-files or large-file" >&2; exit 2 ;;
esac
note "corpus $corpus_name: $corpus_files files, $corpus_bytes bytes"

BENCH_OUT=$work/out-$corpus_name
mkdir -p "$BENCH_OUT"
payload_listing "$BENCH_CORPUS" > "$BENCH_OUT/payload.listing"
prepare_sources

kinds=(brisolt-default brisolt-max nsis-zlib nsis-lzma)
[[ $BENCH_MSI = 1 ]] && kinds+=(msi)
nk=${#kinds[@]}
declare -A build_t install_t uninstall_t peak_kib size na_install na_uninstall
notes=()
NOTE_NO=0

# add_note TEXT - a numbered note below the tables (the same text once).
add_note() {
  local i
  for i in "${!notes[@]}"; do
    if [[ "${notes[$i]}" == "$1" ]]; then NOTE_NO=$((i + 1)); return; fi
  done
  notes+=("$1")
  NOTE_NO=${#notes[@]}
}

# rotated I ROUND - the kind at position I of round ROUND: each round starts
# with the next kind, so no installer always runs first or after the same one.
rotated() { echo "${kinds[$(( ($1 + $2) % nk ))]}"; }
# The installations also measure a raw copy of the tree (wine xcopy), the
# floor any installer is compared with.
install_kinds=("${kinds[@]}" raw-copy)
nik=${#install_kinds[@]}
rotated_install() { echo "${install_kinds[$(( ($1 + $2) % nik ))]}"; }

# --- figure 5 and 1: builds ---------------------------------------------------
for ((r = 0; r < runs; r++)); do
  for ((i = 0; i < nk; i++)); do
    kind=$(rotated "$i" "$r")
    start=$(now_ns)
    if ! build_installer "$kind"; then
      cat "$BENCH_OUT/$kind.build.log" >&2
      echo "run.sh: building the $kind installer failed" >&2
      exit 1
    fi
    build_t[$kind]+="$(seconds_since "$start") "
  done
  note "build round $((r + 1))/$runs done"
done
for kind in "${kinds[@]}"; do size[$kind]=$(stat -c %s "$(installer_file "$kind")"); done

# --- figures 2, 3 and 4: silent installation and uninstallation ---------------
bench_start_display
trap 'bench_end_prefix; bench_stop_display' EXIT
bench_prefix "$prefix_kind" "$work/prefix-$prefix_kind"

# measure_install KIND LIMIT - one installation into the emptied target, then
# the uninstallation when there is one; appends the figures of KIND. Returns 1
# (with the reason in na_install) when the installation did not install the
# payload.
measure_install() {
  local kind=$1 limit=$2
  clean_target "$kind"
  sync
  install_installer "$kind" "$limit"
  if [[ "$RUN_STATUS" == timeout ]]; then
    add_note "$kind: the installation did not end within $limit s${RUN_BOX:+; its message box read: \"${RUN_BOX% }\"}"
    na_install[$kind]="n/a (did not end, note $NOTE_NO)"
    clean_target "$kind"
    return 1
  fi
  if ! installed_ok "$kind"; then
    add_note "$kind: the installation ended with exit code $RUN_STATUS without installing the whole payload"
    na_install[$kind]="n/a (payload not installed, note $NOTE_NO)"
    clean_target "$kind"
    return 1
  fi
  install_t[$kind]+="$RUN_SECONDS "
  peak_kib[$kind]+="$RUN_PEAK_KIB "
  local cmd=()
  mapfile -t cmd < <(uninstaller_command "$kind")
  if [[ ${#cmd[@]} -eq 0 ]]; then
    na_uninstall[$kind]="n/a (no uninstaller yet)"
  else
    sync
    measured_wine "$limit" "${cmd[@]}"
    if [[ "$RUN_STATUS" == timeout ]]; then
      add_note "$kind: the uninstallation did not end within $limit s${RUN_BOX:+; its message box read: \"${RUN_BOX% }\"}"
      na_uninstall[$kind]="n/a (did not end, note $NOTE_NO)"
    elif ! removed_ok "$kind"; then
      add_note "$kind: the uninstallation ended with exit code $RUN_STATUS and left the payload files in place"
      na_uninstall[$kind]="n/a (files left, note $NOTE_NO)"
    else
      uninstall_t[$kind]+="$RUN_SECONDS "
    fi
  fi
  clean_target "$kind"
  return 0
}

# Warm-up: one unmeasured round fills the caches and finds the installers
# that cannot install (yet). The NSIS zlib time sets the time limit of the
# others, so a hanging installer costs a bounded wait.
limit=300
active=()
for kind in nsis-zlib "${install_kinds[@]}"; do
  [[ " ${active[*]} " == *" $kind "* ]] && continue
  if measure_install "$kind" "$limit"; then
    active+=("$kind")
    if [[ "$kind" == nsis-zlib ]]; then
      limit=$(awk -v t="${install_t[nsis-zlib]}" 'BEGIN { l = int(t * 20) + 1; print (l < 30 ? 30 : l) }')
    fi
  else
    note "$kind: ${na_install[$kind]}"
  fi
  install_t[$kind]="" uninstall_t[$kind]="" peak_kib[$kind]=""
done
note "warm-up done; time limit per run ${limit} s"

for ((r = 0; r < runs; r++)); do
  for ((i = 0; i < nik; i++)); do
    kind=$(rotated_install "$i" "$r")
    [[ " ${active[*]} " == *" $kind "* ]] || continue
    if ! measure_install "$kind" "$limit"; then
      # A later failure is reported, and the medians keep the good runs.
      notes[$((NOTE_NO - 1))]+=" (round $((r + 1)) of $runs; the other rounds count)"
      note "$kind round $((r + 1)): ${na_install[$kind]}"
      unset "na_install[$kind]"
    fi
  done
  note "install round $((r + 1))/$runs done"
done

# --- figure 7: time to the first page of an interactive installation ----------
FIRST_PAGE_BRISOLT="n/a (no UI driver)" FIRST_PAGE_NSIS="n/a (no UI driver)"
if [[ -n "$BENCH_UIDRIVER" ]]; then
  measure_first_pages "$BENCH_OUT/first-page" "$runs"
  note "first-page rounds done"
fi

# --- the tables ---------------------------------------------------------------
declare -A m_build m_install m_uninstall m_peak
for kind in "${kinds[@]}"; do
  # shellcheck disable=SC2086
  m_build[$kind]=$(median ${build_t[$kind]})
  m_install[$kind]=${na_install[$kind]:-$(median ${install_t[$kind]:-})}
  if [[ -n "${na_install[$kind]:-}" ]]; then
    # An engine that installs nothing has no uninstaller on the disk either.
    if [[ $kind == brisolt-* ]]; then m_uninstall[$kind]="n/a (no uninstaller yet)"
    else m_uninstall[$kind]="n/a (not installed)"; fi
    m_peak[$kind]="n/a (not installed)"
  else
    m_uninstall[$kind]=${na_uninstall[$kind]:-$(median ${uninstall_t[$kind]:-})}
    m_peak[$kind]=$(median ${peak_kib[$kind]:-})
  fi
done

# shellcheck disable=SC2086
m_install[raw-copy]=${na_install[raw-copy]:-$(median ${install_t[raw-copy]:-})}
m_peak[raw-copy]=$(median ${peak_kib[raw-copy]:-})

# speedup PEER_KIND BRISOLT_KIND FIGURE - peer median time / Brisolt median time.
speedup() {
  local -n fig=$3
  ratio "${fig[$1]}" "${fig[$2]}"
}

# The smallest 32-bit NSIS stub (the uninstaller stub "uninst" is an icon).
stub_name="" stub_size=""
for s in /usr/share/nsis/Stubs/*-x86-*; do
  [[ -f "$s" ]] || continue
  sz=$(stat -c %s "$s")
  if [[ -z "$stub_size" || $sz -lt $stub_size ]]; then stub_size=$sz stub_name=${s##*/}; fi
done
zlib_stub_size=$(stat -c %s /usr/share/nsis/Stubs/zlib-x86-unicode 2>/dev/null || true)
engine_size=$(stat -c %s "$BENCH_ENGINE")
engine_limit=409600

# The engine decodes ahead on one worker per processor (at most four, none on
# one processor): the block being written and one per worker may be held.
cpus=$(nproc); decoders=$(( cpus < 2 ? 0 : (cpus < 4 ? cpus : 4) ))
memory_limit_kib=$(( (size[brisolt-max] + (decoders + 1) * block_max) / 1024 + 32 * 1024 ))
peak_max=${m_peak[brisolt-max]}

row() { echo "| $1 | $2 | $3 | $4 | $5 | $6 |"; }
# secs VALUE - "VALUE s" for a number, the n/a text as it is.
secs() { if is_number "$1"; then echo "$1 s"; else echo "$1"; fi; }
mib() { if is_number "$1"; then echo "$(mib_from_kib "$1") MiB"; else echo "$1"; fi; }
table() {
  echo "Figures: sizes and memory as Brisolt ÷ reference (lower is better); times as"
  echo "speed-up = reference time ÷ Brisolt time (higher is better). Medians of $runs runs."
  echo
  echo "| figure | Brisolt | reference | ratio | target | met |"
  echo "|---|---|---|---|---|---|"
  local s_max=${size[brisolt-max]} s_def=${size[brisolt-default]}
  row "1. installer size, max vs NSIS zlib" "$(mb "$s_max") MB" "$(mb "${size[nsis-zlib]}") MB" \
    "$(ratio "$s_max" "${size[nsis-zlib]}")" "≤ 1.00" "$(verdict "$(ratio "$s_max" "${size[nsis-zlib]}")" "<=" 1)"
  row "1. installer size, max vs NSIS LZMA" "$(mb "$s_max") MB" "$(mb "${size[nsis-lzma]}") MB" \
    "$(ratio "$s_max" "${size[nsis-lzma]}")" "≤ 1.00" "$(verdict "$(ratio "$s_max" "${size[nsis-lzma]}")" "<=" 1)"
  row "1. installer size, default vs NSIS zlib" "$(mb "$s_def") MB" "$(mb "${size[nsis-zlib]}") MB" \
    "$(ratio "$s_def" "${size[nsis-zlib]}")" "-" "-"
  row "1. installer size, default vs NSIS LZMA" "$(mb "$s_def") MB" "$(mb "${size[nsis-lzma]}") MB" \
    "$(ratio "$s_def" "${size[nsis-lzma]}")" "-" "-"
  local peer b sp target op
  for b in brisolt-max brisolt-default; do
    for peer in nsis-zlib nsis-lzma; do
      sp=$(speedup "$peer" "$b" m_install)
      if [[ $b == brisolt-max ]]; then
        # At most 0.6 of NSIS zlib's time and 0.33 of NSIS LZMA's.
        [[ $peer == nsis-zlib ]] && target=1.67 || target=3.03
        row "2. silent install, ${b#brisolt-} vs ${peer/nsis-/NSIS }" "$(secs "${m_install[$b]}")" "$(secs "${m_install[$peer]}")" \
          "$sp" "≥ $target" "$(verdict "$sp" ">=" "$target")"
      else
        row "2. silent install, ${b#brisolt-} vs ${peer/nsis-/NSIS }" "$(secs "${m_install[$b]}")" "$(secs "${m_install[$peer]}")" "$sp" "-" "-"
      fi
    done
  done
  if [[ $BENCH_MSI = 1 ]]; then
    row "2. silent install, max vs MSI" "$(secs "${m_install[brisolt-max]}")" "$(secs "${m_install[msi]}")" \
      "$(speedup msi brisolt-max m_install)" "-" "-"
  fi
  for b in brisolt-max brisolt-default; do
    # Brisolt's time over the raw copy's: at most 1.5.
    sp=$(ratio "${m_install[$b]}" "${m_install[raw-copy]}")
    if [[ $b == brisolt-max ]]; then
      row "2. silent install, max vs raw copy (wine xcopy), time ratio" "$(secs "${m_install[$b]}")" \
        "$(secs "${m_install[raw-copy]}")" "$sp" "≤ 1.50" "$(verdict "$sp" "<=" 1.5)"
    else
      row "2. silent install, default vs raw copy (wine xcopy), time ratio" "$(secs "${m_install[$b]}")" \
        "$(secs "${m_install[raw-copy]}")" "$sp" "-" "-"
    fi
  done
  # Target: the uninstaller at least as fast as each NSIS uninstaller.
  for peer in nsis-zlib nsis-lzma; do
    sp=$(speedup "$peer" brisolt-max m_uninstall)
    row "3. silent uninstall, max vs ${peer/nsis-/NSIS }" "$(secs "${m_uninstall[brisolt-max]}")" "$(secs "${m_uninstall[$peer]}")" \
      "$sp" "≥ 1.00" "$(verdict "$sp" ">=" 1)"
  done
  local mem_ratio; mem_ratio=$(ratio "$peak_max" "$memory_limit_kib")
  row "4. peak memory of the install, max vs payload + $((decoders + 1)) × block + 32 MiB" \
    "$(mib "$peak_max")" "$(mib "$memory_limit_kib")" "$mem_ratio" "< 1.00" "$(verdict "$mem_ratio" "<" 1)"
  for peer in nsis-lzma nsis-zlib; do
    for b in brisolt-max brisolt-default; do
      sp=$(speedup "$peer" "$b" m_build)
      if [[ $peer == nsis-lzma && $b == brisolt-max ]]; then
        row "5. builder time, ${b#brisolt-} vs makensis ${peer#nsis-}" "$(secs "${m_build[$b]}")" "$(secs "${m_build[$peer]}")" "$sp" "> 1.00" "$(verdict "$sp" ">" 1)"
      else
        row "5. builder time, ${b#brisolt-} vs makensis ${peer#nsis-}" "$(secs "${m_build[$b]}")" "$(secs "${m_build[$peer]}")" "$sp" "-" "-"
      fi
    done
  done
  row "6. engine size vs smallest NSIS stub ($stub_name)" "$(kb "$engine_size") KB" "$(kb "$stub_size") KB" \
    "$(ratio "$engine_size" "$stub_size")" "engine < 400 KiB" "$(verdict "$engine_size" "<" "$engine_limit")"
  if [[ -n "$zlib_stub_size" ]]; then
    row "6. engine size vs NSIS zlib stub (zlib-x86-unicode)" "$(kb "$engine_size") KB" "$(kb "$zlib_stub_size") KB" \
      "$(ratio "$engine_size" "$zlib_stub_size")" "-" "-"
  fi
  local fp_ratio; fp_ratio=$(ratio "$FIRST_PAGE_BRISOLT" "$FIRST_PAGE_NSIS")
  row "7. time to the first page, Brisolt greeting vs NSIS Modern UI welcome (÷ reference)" \
    "$(secs "$FIRST_PAGE_BRISOLT")" "$(secs "$FIRST_PAGE_NSIS")" "$fp_ratio" "≤ 1.00" "$(verdict "$fp_ratio" "<=" 1)"
  echo
  echo "Raw medians (peak memory: maximum resident set of the installing Wine process):"
  echo
  echo "| installer | size (bytes) | build (s) | silent install (s) | silent uninstall (s) | peak memory (MiB) |"
  echo "|---|---|---|---|---|---|"
  local kind
  for kind in "${kinds[@]}"; do
    echo "| $kind | ${size[$kind]} | ${m_build[$kind]} | ${m_install[$kind]} | ${m_uninstall[$kind]} | $(mib_from_kib "${m_peak[$kind]}") |"
  done
  echo "| raw-copy | - | - | ${m_install[raw-copy]} | - | $(mib_from_kib "${m_peak[raw-copy]}") |"
  echo
  echo "Corpus \`$corpus_name\`: $corpus_files files, $corpus_bytes bytes ($(mb "$corpus_bytes") MB)." \
    "Brisolt block size $block_default bytes (default level), $block_max bytes (max); engine \`brisolt-engine.exe\` $engine_size bytes."
  echo "Wine $(wine --version), prefix $prefix_kind, $(makensis -VERSION) ($(dpkg-query -W -f='${Version}' nsis 2>/dev/null))," \
    "wixl $(dpkg-query -W -f='${Version}' wixl 2>/dev/null || echo absent)."
  if [[ ${#notes[@]} -gt 0 ]]; then
    echo
    echo "Notes:"
    echo
    local i
    for i in "${!notes[@]}"; do echo "$((i + 1)). ${notes[$i]}"; done
  fi
}

machine="$(uname -srm); $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores,"
machine+=" $(awk '/MemTotal/ { printf "%.0f GB RAM", $2 / 1048576 }' /proc/meminfo)"
report=$(
  echo "Run $(date -u '+%Y-%m-%d %H:%M UTC') on $machine."
  echo "Command: \`$command_line\` (commit $commit). Load average at the start $load_start, at the end $(cut -d' ' -f1-3 /proc/loadavg)."
  echo
  table
)
echo "$report"

if [[ -n "$results" ]]; then
  # Replace the "## Installer" section of the results file (or add it), and
  # keep every other section as it is.
  # Each generated corpus has a section of its own.
  heading="## Installer"
  [[ $corpus_name == full || $corpus_name == quick ]] || heading+=" ($corpus_name)"
  # A run limited to some processors (taskset) has its own section too.
  [[ $(nproc) == $(nproc --all) ]] || heading+=", $(nproc) processors"
  section=$(printf '%s\n\n%s\n' "$heading" "$report")
  touch "$results"
  HEADING="$heading" SECTION="$section" python3 - "$results" <<'EOF'
import os, re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
section = os.environ["SECTION"].rstrip("\n") + "\n"
parts = re.split(r"(?m)^(?=## )", text)
out, done = [], False
for part in parts:
    if part.split("\n", 1)[0].rstrip() == os.environ["HEADING"]:
        out.append(section + "\n")
        done = True
    else:
        out.append(part)
if not done:
    if out and not out[-1].endswith("\n\n"):
        out.append("\n")
    out.append(section)
open(path, "w", encoding="utf-8").write("".join(out).rstrip("\n") + "\n")
EOF
  note "wrote the ${heading#\#\# } section of $results"
fi
