#!/usr/bin/env bash
# Ends the Wine test session: stops the wineservers of the harness's own
# prefixes (templates and any copies left by a killed test), removes those
# copies, and stops the Xvfb that setup.sh started (by its recorded pid).
# The templates stay for the next run.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"

for p in "$templates_dir"/win64 "$templates_dir"/win32 "$run_dir"/*/; do
  [ -d "$p" ] || continue
  WINEPREFIX=${p%/} wineserver -k >/dev/null 2>&1 || true
done
for p in "$run_dir"/*/; do
  [ -d "$p" ] || continue
  WINEPREFIX=${p%/} wineserver -w >/dev/null 2>&1 || true
  rm -rf "$p"
  echo "wine cleanup: removed leftover prefix $p"
done

if [ -f "$session_file" ]; then
  XVFB_PID=""
  . "$session_file"
  if xvfb_alive "${XVFB_PID:-}"; then
    kill "$XVFB_PID" || true
    echo "wine cleanup: stopped Xvfb $DISPLAY (pid $XVFB_PID)"
  fi
  rm -f "$session_file"
fi
exit 0
