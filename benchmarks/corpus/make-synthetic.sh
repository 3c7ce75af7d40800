#!/usr/bin/env bash
# Builds one of the generated benchmark payloads from the files of the full
# corpus list (Wine's 32-bit DLLs and package documentation), so that the
# bytes are real code and real text:
#   small-files  20,000 files of 1 to 16 KB in 200 folders, each a slice of
#                one corpus file (DLLs and texts alternate)
#   large-file   one file of 1,000,000,000 bytes: the corpus files one after
#                the other, repeated until the size is reached
# Every file gets one fixed time stamp. The tree is rebuilt only when the
# kind, this script or the list changed (a stamp file holds their hash).
#
# usage: benchmarks/corpus/make-synthetic.sh small-files|large-file LIST OUT_DIR
# prints: "<files> <bytes>" of the tree on stdout.
set -euo pipefail

kind=${1:?usage: make-synthetic.sh small-files|large-file LIST OUT_DIR}
list=${2:?usage: make-synthetic.sh small-files|large-file LIST OUT_DIR}
out=${3:?usage: make-synthetic.sh small-files|large-file LIST OUT_DIR}
case "$kind" in
  small-files|large-file) ;;
  *) echo "make-synthetic: unknown kind '$kind'" >&2; exit 2 ;;
esac
stamp_file=$out.stamp
want=$( (echo "$kind"; cat "$0" "$list") | sha256sum | cut -d' ' -f1)

if [[ ! -f "$stamp_file" || "$(cat "$stamp_file")" != "$want" || ! -d "$out" ]]; then
  rm -rf "$out" "$stamp_file"
  mkdir -p "$out"
  python3 - "$kind" "$list" "$out" <<'PY'
import gzip, os, sys

kind, list_path, out = sys.argv[1:4]
sources = []
for line in open(list_path, encoding="utf-8"):
    line = line.strip()
    if not line or line.startswith("#"):
        continue
    src = line.split(None, 1)[1]
    if os.path.isfile(src):
        sources.append(src)
if not sources:
    sys.exit("make-synthetic: no source file of the list exists")

def content(src):
    if src.endswith(".gz"):
        with gzip.open(src, "rb") as f:
            return f.read()
    with open(src, "rb") as f:
        return f.read()

if kind == "small-files":
    dlls = [s for s in sources if s.lower().endswith(".dll")]
    texts = [s for s in sources if not s.lower().endswith(".dll")]
    pools = [content(s) for s in dlls[:40]], [content(s) for s in texts if os.path.getsize(s) > 0][:40]
    pools = [[b for b in pool if len(b) >= 1024] for pool in pools]
    pools = [pool for pool in pools if pool]
    state = 20240101
    def rand():
        # A fixed linear congruential sequence: the same tree on every machine
        # that has the same sources.
        global state
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        return state
    for i in range(20000):
        folder = os.path.join(out, "d%03d" % (i % 200))
        if i < 200:
            os.makedirs(folder)
        pool = pools[(i + i // 200) % len(pools)]
        data = pool[rand() % len(pool)]
        size = min(1024 + rand() % (15 * 1024 + 1), len(data))
        start = rand() % (len(data) - size + 1)
        ext = "dll" if pool is pools[0] and len(pools) > 1 else "txt"
        with open(os.path.join(folder, "f%05d.%s" % (i, ext)), "wb") as f:
            f.write(data[start:start + size])
else:
    total = 1000000000
    done = 0
    with open(os.path.join(out, "large.bin"), "wb") as f:
        while done < total:
            for src in sources:
                data = content(src)[: total - done]
                f.write(data)
                done += len(data)
                if done >= total:
                    break
PY
  find "$out" -exec touch -h -d @1704067200 {} +
  echo "$want" > "$stamp_file"
fi

files=$(find "$out" -type f | wc -l)
bytes=$(find "$out" -type f -printf '%s\n' | awk '{s += $1} END {printf "%d", s}')
echo "$files $bytes"
