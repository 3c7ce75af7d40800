#!/usr/bin/env bash
# Prepares the Wine test session: one Xvfb display and the two template
# prefixes (win64 = default WoW64 prefix, win32 = WINEARCH=win32). Templates
# that exist and were made by the installed Wine are reused, so re-runs are fast.
# Run by ctest as the setup of the "wine" fixture; safe to run by hand.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"

mkdir -p "$templates_dir" "$run_dir"
exec 9>"$wine_dir/setup.lock"
flock 9

# --- display ------------------------------------------------------------------
XVFB_PID=""
if [ -f "$session_file" ]; then
  . "$session_file"
fi
if xvfb_alive "${XVFB_PID:-}"; then
  echo "wine setup: reusing Xvfb $DISPLAY (pid $XVFB_PID)"
else
  # -displayfd lets Xvfb pick a free display number itself, so parallel
  # sessions of different build trees never collide. Two servers starting at
  # the same moment can still race for one lock file, and the loser exits:
  # then try again.
  displayfd_file=$wine_dir/xvfb.display
  started=0
  for attempt in 1 2 3 4 5; do
    rm -f "$displayfd_file"
    setsid Xvfb -displayfd 8 -nolisten tcp -screen 0 1280x1024x24 -fbdir "$wine_dir" \
      8>"$displayfd_file" 9>&- </dev/null >"$wine_dir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    # Until setsid has exec'd Xvfb the pid still shows the shell, so only
    # its existence is checked while waiting for the display number.
    for _ in $(seq 1 100); do
      [ -s "$displayfd_file" ] && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$displayfd_file" ] && xvfb_alive "$XVFB_PID"; then
      started=1
      break
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    echo "wine setup: Xvfb attempt $attempt failed:" >&2
    cat "$wine_dir/xvfb.log" >&2
    sleep 0.$((RANDOM % 9 + 1))
  done
  if [ $started = 0 ]; then
    echo "wine setup: Xvfb did not start" >&2
    exit 1
  fi
  DISPLAY=":$(tr -dc 0-9 <"$displayfd_file")"
  printf 'DISPLAY=%s\nXVFB_PID=%s\n' "$DISPLAY" "$XVFB_PID" >"$session_file"
  echo "wine setup: started Xvfb $DISPLAY (pid $XVFB_PID)"
fi
export DISPLAY

# --- template prefixes -----------------------------------------------------------
init_template() {
  local kind=$1 t=$templates_dir/$1 start
  if template_ready "$kind"; then
    echo "wine setup: reusing template $kind ($(du -sh "$t" | cut -f1))"
    return 0
  fi
  rm -rf "$t"
  start=$(now_ms)
  WINEPREFIX=$t WINEARCH=$(wine_arch "$kind") wineboot -i >"$wine_dir/init-$kind.log" 2>&1
  # wineboot returns before the prefix is written out; the server flushes the
  # registry files when it exits.
  WINEPREFIX=$t wineserver -w
  if ! [ -f "$t/system.reg" ] || ! [ -d "$t/drive_c/windows" ]; then
    echo "wine setup: initialising the $kind prefix failed:" >&2
    cat "$wine_dir/init-$kind.log" >&2
    return 1
  fi
  template_stamp "$kind" >"$t/.brisolt-ready"
  echo "wine setup: initialised template $kind in $(( $(now_ms) - start )) ms ($(du -sh "$t" | cut -f1))"
}

pids=()
for kind in win64 win32; do
  init_template "$kind" &
  pids+=($!)
done
rc=0
for p in "${pids[@]}"; do wait "$p" || rc=1; done
exit $rc
