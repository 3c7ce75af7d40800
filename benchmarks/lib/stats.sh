# Number helpers of the installer benchmark (sourced by benchmarks/run.sh).
# Values are plain decimal texts; "n/a..." texts pass through the formatting
# helpers unchanged so a missing measurement never turns into a number.

# now_ns - wall clock in nanoseconds.
now_ns() { date +%s%N; }

# seconds_since START_NS - elapsed seconds since START_NS, 3 decimals.
seconds_since() {
  local end; end=$(now_ns)
  awk -v a="$1" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'
}

# is_number TEXT - true for a plain decimal number.
is_number() { [[ "$1" =~ ^[0-9]+(\.[0-9]+)?$ ]]; }

# median VALUES... - the median of the numeric values (mean of the middle two
# for an even count); "n/a" when none is numeric.
median() {
  local nums=()
  for v in "$@"; do is_number "$v" && nums+=("$v"); done
  if [[ ${#nums[@]} -eq 0 ]]; then echo "n/a"; return; fi
  printf '%s\n' "${nums[@]}" | LC_ALL=C sort -g | awk '
    { v[NR] = $1 }
    END { if (NR % 2) m = v[(NR + 1) / 2]; else m = (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%.3f", m }'
}

# ratio A B - A / B with 2 decimals, or the first n/a text when either is not
# a number (or B is 0).
ratio() {
  if ! is_number "$1"; then echo "$1"; return; fi
  if ! is_number "$2"; then echo "$2"; return; fi
  awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "n/a"; else printf "%.2f", a / b }'
}

# mb BYTES - megabytes (10^6) with 2 decimals; KiB variant for RSS values.
mb() { is_number "$1" && awk -v b="$1" 'BEGIN { printf "%.2f", b / 1e6 }' || echo "$1"; }
mib_from_kib() { is_number "$1" && awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }' || echo "$1"; }
kb() { is_number "$1" && awk -v b="$1" 'BEGIN { printf "%.1f", b / 1000 }' || echo "$1"; }

# verdict VALUE OP LIMIT - "yes" or "no" for VALUE OP LIMIT (OP is one of
# <= < >= >), "n/a" when VALUE is not a number.
verdict() {
  is_number "$1" || { echo "n/a"; return; }
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN {
    ok = (op == "<=") ? v <= l : (op == "<") ? v < l : (op == ">=") ? v >= l : v > l
    print ok ? "yes" : "no" }'
}
