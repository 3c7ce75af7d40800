#!/usr/bin/env bash
# What the installing process's peak resident memory consists of: runs one
# installer under Wine (a private display, a benchmark prefix), copies
# /proc/PID/smaps whenever the sum of its resident pages is the largest seen
# (polled every 5 ms), and prints that copy summed by mapping kind, with the
# exact peak from the kernel (the waited-for process's maximum resident set,
# which a poll of a process that lives a fifth of a second can miss).
#
# usage: benchmarks/memory-map.sh [--prefix-kind win32|win64] [--work DIR] [--top N] INSTALLER [ARGS...]
#   --prefix-kind  Wine prefix kind (default win32)
#   --work DIR     work folder (default benchmarks/.work/memory-map): prefix and smaps copy
#   --top N        also list the N largest single mappings (default 0)
# Example: benchmarks/memory-map.sh setup.exe /a '/d:C:\peak\one'
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
kind=win32 work="$here/.work/memory-map" top=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --prefix-kind) kind=${2:?--prefix-kind needs win32 or win64}; shift ;;
    --work) work=${2:?--work needs a folder}; shift ;;
    --top) top=${2:?--top needs a number}; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
  esac
  shift
done
[[ $# -ge 1 && -f "$1" ]] || { echo "memory-map.sh: no installer given (see --help)" >&2; exit 2; }
mkdir -p "$work"
work=$(cd "$work" && pwd)

. "$here/lib/wine.sh"
bench_start_display
trap 'bench_end_prefix; bench_stop_display' EXIT
bench_prefix "$kind" "$work/prefix-$kind"
rm -rf "$WINEPREFIX/drive_c/peak"

python3 - "$work/smaps" "$top" "$@" <<'PY'
import collections, os, re, resource, subprocess, sys, time

out, top, command = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
process = subprocess.Popen(['wine'] + command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
best = 0
while process.poll() is None:
    try:
        with open('/proc/%d/smaps' % process.pid) as f:
            data = f.read()
        total = sum(int(line.split()[1]) for line in data.splitlines() if line.startswith('Rss:'))
        if total > best:
            best = total
            with open(out, 'w') as f:
                f.write(data)
    except OSError:
        pass
    time.sleep(0.005)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
installer = os.path.basename(command[0])

def kind(path):
    if not path: return 'anonymous (Windows heaps, stacks, image copies)'
    if path == '[heap]': return 'unix heap (X11, fonts)'
    if path.startswith('['): return 'other'
    if '/SYSV' in path: return 'X shared memory (window surfaces)'
    if re.search(r'\.so(\.|$)', path): return 'unix libraries (.so)'
    if re.search(r'-windows/.*\.(dll|drv|exe)$', path, re.I): return "Wine's PE DLLs"
    if os.path.basename(path) == installer: return 'installer file (mapped)'
    if '/fonts/' in path or 'fontconfig' in path: return 'fonts'
    if re.search(r'\.nls$|locale|/LC_|gconv', path): return 'locale and code pages'
    return 'other'

sums, single, name = collections.Counter(), collections.Counter(), None
for line in open(out):
    m = re.match(r'^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$', line)
    if m:
        name = m.group(1).strip()
        continue
    if line.startswith('Rss:'):
        kb = int(line.split()[1])
        sums[kind(name)] += kb
        single[name or '(anonymous)'] += kb
print('| mapping kind | MiB |')
print('|---|---|')
for k, kb in sums.most_common(): print('| %s | %.2f |' % (k, kb / 1024))
print('| total at the largest copy | %.2f |' % (best / 1024))
print('| peak (maximum resident set) | %.2f |' % (peak / 1024))
print('exit code %d' % process.returncode)
for path, kb in single.most_common(top): print('%8d KB  %s' % (kb, path))
PY
