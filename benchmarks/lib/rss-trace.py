#!/usr/bin/env python3
"""Resident memory of a program over time: runs the command, samples the
largest process of its tree about every 2 ms, and prints one line per sample:
seconds, VmRSS, RssAnon, RssFile, VmHWM (KB), threads, and the bytes below
DEST (summed every 20 ms), which tell when an installer writes its first and
last files. The last line is "# total SECONDS".

usage: benchmarks/lib/rss-trace.py DEST command [args...]
  e.g. (in a benchmark prefix) rss-trace.py "$WINEPREFIX/drive_c/peak" wine setup.exe /a /d:C:\\peak
"""
import os
import subprocess
import sys
import time


def tree(pid):
    pids = [pid]
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            for child in f.read().split():
                pids += tree(int(child))
    except OSError:
        pass
    return pids


def status(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            parts = line.split()
            if parts and parts[0] in ("VmRSS:", "RssAnon:", "RssFile:", "VmHWM:", "Threads:"):
                fields[parts[0]] = int(parts[1])
    return fields


def tree_bytes(dest):
    total = 0
    for root, _, files in os.walk(dest):
        for name in files:
            try:
                total += os.path.getsize(os.path.join(root, name))
            except OSError:
                pass
    return total


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    dest = sys.argv[1]
    program = subprocess.Popen(sys.argv[2:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = time.time()
    rows, written, counted = [], 0, -1.0
    while program.poll() is None:
        best = None
        for pid in tree(program.pid):
            try:
                fields = status(pid)
            except OSError:
                continue
            if best is None or fields.get("VmRSS:", 0) > best.get("VmRSS:", 0):
                best = fields
        now = time.time() - start
        if now - counted > 0.02:
            counted, written = now, tree_bytes(dest)
        if best:
            rows.append((now, best.get("VmRSS:", 0), best.get("RssAnon:", 0), best.get("RssFile:", 0),
                         best.get("VmHWM:", 0), best.get("Threads:", 0), written))
        time.sleep(0.002)
    for row in rows:
        print("%.3f %d %d %d %d %d %d" % row)
    print("# total %.3f" % (time.time() - start))


if __name__ == "__main__":
    main()
