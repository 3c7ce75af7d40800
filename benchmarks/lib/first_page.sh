# First-page figure of the installer benchmark (sourced by benchmarks/run.sh):
# the time from starting an interactive installer to its first page being
# on the screen, Brisolt (greeting page, side-image style, with its
# full-screen window) against an NSIS Modern UI installer (welcome page),
# both with one small file, on the same display and prefix.
#
# The UI driver is started first and waits for the page; the installer is
# started once the driver runs, and the time ends when the driver has seen
# the window: it polls every 5 ms and prints the wall-clock time it found
# it, so neither the driver's own exit nor a coarse poll is in the figure.

FIRST_PAGE_CAPTION_BRISOLT="First Page Bench Setup"
FIRST_PAGE_CAPTION_NSIS="First Page Bench Setup"

# build_first_page_installers DIR - writes DIR/brisolt-first.exe and
# DIR/nsis-first.exe.
build_first_page_installers() {
  local dir=$1
  mkdir -p "$dir"
  printf 'first page\r\n' >"$dir/first.txt"
  cat >"$dir/first.toml" <<TOML
[product]
name = "First Page Bench"
version = "1.0"

[[file]]
source = "first.txt"
TOML
  "$BENCH_BUILDER" build "$dir/first.toml" --engine "$BENCH_ENGINE" -o "$dir/brisolt-first.exe" >/dev/null
  makensis -V1 -DPAYLOAD="$dir/first.txt" -DOUTFILE="$dir/nsis-first.exe" "$BENCH_HERE/nsis/mui.nsi" >/dev/null
}

# first_page_seconds SETUP CAPTION CANCEL_ID - one measurement into
# FIRST_PAGE_SECONDS ("n/a" when no page came within 60 s); the page is then
# cancelled and the installer waited for.
first_page_seconds() {
  local setup=$1 caption=$2 cancel=$3
  local found="$BENCH_OUT/first-page-found.txt"
  : >"$found"
  wine "$BENCH_UIDRIVER" wait --class "#32770" --caption "$caption" --timeout 60 --poll 5 --found-time \
    >"$found" 2>/dev/null &
  local driver=$!
  # The driver's own start is no part of the figure.
  sleep 1
  local start; start=$(now_ns)
  wine "$setup" </dev/null >/dev/null 2>&1 &
  local installer=$!
  local at=""
  if wait "$driver"; then at=$(tr -dc '0-9' <"$found"); fi
  if [[ -n "$at" ]] && ((at > start)); then
    FIRST_PAGE_SECONDS=$(awk -v a="$at" -v s="$start" 'BEGIN { printf "%.3f", (a - s) / 1e9 }')
  else
    FIRST_PAGE_SECONDS="n/a"
  fi
  wine "$BENCH_UIDRIVER" wait --class "#32770" --caption "$caption" --timeout 10 --press "$cancel" >/dev/null 2>&1 || true
  # NSIS asks nothing on Cancel; a box that does come is answered with Yes.
  wine "$BENCH_UIDRIVER" wait --class "#32770" --timeout 2 --press 6 >/dev/null 2>&1 || true
  wait "$installer" 2>/dev/null || true
}

# measure_first_pages DIR RUNS - FIRST_PAGE_BRISOLT and FIRST_PAGE_NSIS get
# the median of RUNS alternating measurements each.
measure_first_pages() {
  local dir=$1 runs=$2 r b="" n=""
  build_first_page_installers "$dir"
  for ((r = 0; r < runs; r++)); do
    # Alternating order, so neither always runs first.
    if ((r % 2 == 0)); then
      first_page_seconds "$dir/brisolt-first.exe" "$FIRST_PAGE_CAPTION_BRISOLT" 1003; b+="$FIRST_PAGE_SECONDS "
      first_page_seconds "$dir/nsis-first.exe" "$FIRST_PAGE_CAPTION_NSIS" 2; n+="$FIRST_PAGE_SECONDS "
    else
      first_page_seconds "$dir/nsis-first.exe" "$FIRST_PAGE_CAPTION_NSIS" 2; n+="$FIRST_PAGE_SECONDS "
      first_page_seconds "$dir/brisolt-first.exe" "$FIRST_PAGE_CAPTION_BRISOLT" 1003; b+="$FIRST_PAGE_SECONDS "
    fi
  done
  FIRST_PAGE_BRISOLT_ALL=${b% } FIRST_PAGE_NSIS_ALL=${n% }
  # shellcheck disable=SC2086
  FIRST_PAGE_BRISOLT=$(median ${b//n\/a/})
  # shellcheck disable=SC2086
  FIRST_PAGE_NSIS=$(median ${n//n\/a/})
  # Written as ifs: a trailing `[[ ]] && ...` that is false would be the
  # function's status and end the calling script under `set -e`.
  if [[ -z "$FIRST_PAGE_BRISOLT" ]]; then FIRST_PAGE_BRISOLT="n/a"; fi
  if [[ -z "$FIRST_PAGE_NSIS" ]]; then FIRST_PAGE_NSIS="n/a"; fi
}
