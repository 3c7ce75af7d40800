# Wine side of the installer benchmark (sourced by benchmarks/run.sh): one
# virtual display and one dedicated prefix per run, shared by every installer
# so that all of them see the same prefix kind, display and caches.

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset WINELOADER WINESERVER

BENCH_XVFB_PID=""
BENCH_WM_PID=""

# bench_start_display - starts Xvfb on the first free display from :91 and
# exports DISPLAY. Only this Xvfb (by its pid) is stopped again.
#
# A window manager runs on it as on any desktop: without one, Wine waits two
# seconds for every top-level window it hides or minimises to change state
# (the manager never answers), which would charge an installer with a
# progress window four seconds that no real desktop costs.
bench_start_display() {
  local n
  for n in $(seq 91 130); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    BENCH_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
      [[ -e /tmp/.X11-unix/X$n ]] && break
      kill -0 "$BENCH_XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    if [[ -e /tmp/.X11-unix/X$n ]] && kill -0 "$BENCH_XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$n"
      bench_start_window_manager
      return 0
    fi
    # Lost a race for this display number: try the next one.
    wait "$BENCH_XVFB_PID" 2>/dev/null || true
    BENCH_XVFB_PID=""
  done
  echo "bench: no free X display" >&2
  return 1
}

# bench_start_window_manager - openbox on $DISPLAY, when it is installed.
bench_start_window_manager() {
  command -v openbox >/dev/null || { echo "bench: no window manager (openbox): windows cost Wine's 2 s time-outs" >&2; return 0; }
  openbox >/dev/null 2>&1 &
  BENCH_WM_PID=$!
  # It owns the screen once it has set its supporting-window property.
  local i
  for i in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    kill -0 "$BENCH_WM_PID" 2>/dev/null || break
    sleep 0.05
  done
  return 0
}

bench_stop_display() {
  if [[ -n "$BENCH_WM_PID" ]]; then
    kill "$BENCH_WM_PID" 2>/dev/null || true
    wait "$BENCH_WM_PID" 2>/dev/null || true
    BENCH_WM_PID=""
  fi
  if [[ -n "$BENCH_XVFB_PID" ]]; then
    kill "$BENCH_XVFB_PID" 2>/dev/null || true
    wait "$BENCH_XVFB_PID" 2>/dev/null || true
    BENCH_XVFB_PID=""
  fi
}

# bench_prefix KIND DIR - makes (once) and selects the benchmark prefix, then
# keeps its wineserver running for the whole run: no installer pays for the
# server's start, and the server is never a child of a measured process.
bench_prefix() {
  local kind=$1 dir=$2
  export WINEPREFIX=$dir WINEARCH=$kind
  if [[ ! -f "$dir/.bench-ready" || "$(cat "$dir/.bench-ready")" != "$kind $(wine --version)" ]]; then
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    echo "$kind $(wine --version)" > "$dir/.bench-ready"
  fi
  # A server an earlier run left behind (it persists) makes `wineserver -p`
  # fail with status 2, which ended the whole run: it is stopped first.
  if ! wineserver -p 2>/dev/null; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wineserver -p
  fi
  # One trivial program so the prefix's services are up before any timing.
  wine cmd /c exit >/dev/null 2>&1 || true
}

# bench_end_prefix - ends the programs of the benchmark prefix and its
# server (the prefix is private to this run).
bench_end_prefix() {
  [[ -n "${WINEPREFIX:-}" ]] && wineserver -k 2>/dev/null || true
}

# win_path UNIX_PATH - the Windows form of a path.
win_path() { winepath -w "$1" 2>/dev/null; }

# measured_wine LIMIT_SECONDS PROGRAM ARGS... - runs `wine PROGRAM ARGS...`
# and sets RUN_SECONDS (wall time), RUN_PEAK_KIB (the process's peak resident
# set) and RUN_STATUS (exit code, or "timeout" after LIMIT_SECONDS, when the
# program is ended and RUN_BOX holds the text of a message box it showed).
#
# `wine prog.exe` execs the preloader in the same process, so that process is
# the Windows program itself: GNU time's maximum resident set of its child is
# the installer's own peak, sampled by the kernel, without polling.
measured_wine() {
  local limit=$1; shift
  local tfile flag; tfile=$(mktemp); flag=$(mktemp)
  RUN_STATUS="" RUN_BOX=""
  local start; start=$(now_ns)
  /usr/bin/time -f '%M' -o "$tfile" wine "$@" </dev/null >/dev/null 2>&1 &
  local tpid=$!
  # The watchdog ends a program that hangs (a message box in automatic mode),
  # and keeps the box text for the report. The main shell waits on the
  # program directly, so the timing has no polling delay.
  (
    sleep "$limit"
    echo timeout > "$flag"
    if [[ -n "${BENCH_UIDRIVER:-}" ]]; then
      wine "$BENCH_UIDRIVER" wait --class "#32770" --timeout 2 --text-of 65535 2>/dev/null |
        head -c 300 >> "$flag" || true
    fi
    for child in $(ps -o pid= --ppid "$tpid"); do kill "$child" 2>/dev/null || true; done
  ) &
  local wpid=$! rc=0
  wait "$tpid" || rc=$?
  RUN_SECONDS=$(seconds_since "$start")
  local w
  for w in $(ps -o pid= --ppid "$wpid"); do kill "$w" 2>/dev/null || true; done
  kill "$wpid" 2>/dev/null || true
  wait "$wpid" 2>/dev/null || true
  if [[ -s "$flag" ]]; then
    RUN_STATUS=timeout
    RUN_BOX=$(tail -n +2 "$flag" | tr '\r\n' '  ')
  else
    RUN_STATUS=$rc
  fi
  RUN_PEAK_KIB=$(grep -E '^[0-9]+$' "$tfile" | tail -1 || true)
  [[ -z "$RUN_PEAK_KIB" ]] && RUN_PEAK_KIB="n/a"
  rm -f "$tfile" "$flag"
}
