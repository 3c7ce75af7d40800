# Shared settings of the Wine harness scripts (sourced, not run).
# BRISOLT_WINE_DIR (default build/wine of the source tree) holds:
#   templates/win64, templates/win32  the template prefixes (.brisolt-ready marks a finished one)
#   session.env                       DISPLAY and XVFB_PID of the display of this test run
#   run/                              private prefix copies of running tests
wine_harness_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wine_dir=${BRISOLT_WINE_DIR:-$wine_harness_dir/../../build/wine}
mkdir -p "$wine_dir"
wine_dir=$(cd "$wine_dir" && pwd)
templates_dir=$wine_dir/templates
run_dir=$wine_dir/run
session_file=$wine_dir/session.env

# No debug chatter, and no Mono or Gecko installer dialogs. Wine's menu
# builder stays off: it would copy every link made in a prefix into the
# Unix user's menus and desktop (~/.local/share/applications, ~/.config/menus),
# outside the prefix, and note them in the prefix's registry.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset WINELOADER WINESERVER

# wine_arch KIND - the WINEARCH of a prefix kind.
wine_arch() {
  case "$1" in
    win64) echo win64 ;;
    win32) echo win32 ;;
    *) echo "wine harness: unknown prefix kind '$1' (win64 or win32)" >&2; return 2 ;;
  esac
}

# template_stamp KIND - what a finished template's marker holds; a different
# Wine version makes the template stale.
template_stamp() {
  echo "$1 $(wine --version 2>/dev/null)"
}

# template_ready KIND - true when the template exists and was made by this Wine.
template_ready() {
  local t=$templates_dir/$1
  [ -f "$t/.brisolt-ready" ] && [ -f "$t/system.reg" ] && [ -d "$t/drive_c/windows" ] &&
    [ "$(cat "$t/.brisolt-ready")" = "$(template_stamp "$1")" ]
}

# xvfb_alive PID - true when PID is a running Xvfb (a zombie is not).
xvfb_alive() {
  local stat
  [ -n "${1:-}" ] && [ -r "/proc/$1/stat" ] || return 1
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  [[ $stat == "$1 (Xvfb) "[RSDT]* ]]
}

# now_ms - wall clock in milliseconds, for the timing lines.
now_ms() { date +%s%3N; }
