#!/usr/bin/env bash
# Decoder benchmark: compresses a sample (8 MiB of the wine32 DLLs, in name
# order) into one block with the native compressor, then decodes it with the
# 32-bit Windows build of the decoder under Wine and with the native build,
# printing MB/s of decoded output (best of the runs).
#
# usage: benchmarks/decoder/run.sh [work-dir]
#   RUNS=n          decodes per measurement (default 20)
#   LIMIT=bytes     sample size (default 8388608)
#   DLLDIR=path     where the sample DLLs come from
#   LEVEL=n         1 bit-stream kind (default), 2 range-coded kind
# The Windows build is also run with 2 and 4 threads decoding at once, and
# (bit-stream kind) through a 256 KiB window of the stored bytes.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${1:-$(mktemp -d /tmp/brisolt-decoder.XXXXXX)}
mkdir -p "$work"
runs=${RUNS:-20}
limit=${LIMIT:-8388608}
dlldir=${DLLDIR:-/usr/lib/i386-linux-gnu/wine/i386-windows}

# The decoder with what it links from the core library.
codec_deps=("$root"/core/LzrBlock.cpp "$root"/core/String.cpp "$root"/core/Fatal.cpp "$root"/core/Memory.cpp "$root"/core/TextFormat.cpp)

# --- the sample ------------------------------------------------------------
g++ -std=c++20 -O2 -DNDEBUG -pthread -I"$root" "$here/makeblock.cpp" \
  "$root"/core/BlockCodec.cpp "${codec_deps[@]}" "$root"/core/compress/*.cpp -o "$work/makeblock"
mapfile -t dlls < <(find "$dlldir" -maxdepth 1 -name '*.dll' -type f | LC_ALL=C sort)
"$work/makeblock" "$work/sample.blk" "$limit" "${dlls[@]}" >&2

# --- native decoder --------------------------------------------------------
g++ -std=c++20 -O2 -DNDEBUG -pthread -I"$root" "$here/decodebench.cpp" \
  "$root"/core/BlockCodec.cpp "$root"/core/Threads.cpp "$root"/core/posix/Threads.cpp "${codec_deps[@]}" -o "$work/decodebench"
echo "native x86-64: $("$work/decodebench" "$work/sample.blk" "$runs")"

# --- 32-bit Windows decoder under Wine -------------------------------------
# The engine's flags: the core at -Os, the decoders for speed (cmake/Windows.cmake).
cross=i686-w64-mingw32-g++
flags=(-std=c++20 -DNDEBUG -DBRISOLT_WINDOWS=1 -I"$root" -fno-exceptions -fno-rtti)
objs=()
for src in "$here/decodebench.cpp" "$root/core/BlockCodec.cpp" "$root/core/Threads.cpp" "$root/core/win/Threads.cpp" "${codec_deps[@]}"; do
  opt=-Os
  [[ "$src" == */core/BlockCodec.cpp ]] && opt=-O3
  [[ "$src" == */core/LzrBlock.cpp ]] && opt=${LZR_OPT:--O2}
  # Named by their path: core/Threads.cpp and core/win/Threads.cpp both exist.
  obj="$work/$(echo "${src#"$root"/}" | tr / _ | sed "s/\.cpp$//").obj"
  "$cross" "${flags[@]}" "$opt" -c "$src" -o "$obj"
  objs+=("$obj")
done
"$cross" -static -static-libgcc -static-libstdc++ "${objs[@]}" -o "$work/decodebench.exe"

export WINEPREFIX=${WINEPREFIX:-$work/prefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
if [[ ! -d "$WINEPREFIX" ]]; then
  wineboot -i >/dev/null 2>&1 || true
fi
sample=$(winepath -w "$work/sample.blk" 2>/dev/null)
echo "i686 under Wine: $(wine "$work/decodebench.exe" "$sample" "$runs" | tr -d '\r')"
# The engine decodes ahead on up to four workers: the same block on 2 and 4
# threads at once.
for t in 2 4; do
  echo "i686 under Wine, $(wine "$work/decodebench.exe" "$sample" "$runs" "$t" | tr -d '\r')"
done
# The engine reads a bit-stream block's stored bytes into a 256 KiB window.
if [[ "${LEVEL:-1}" != 2 ]]; then
  echo "i686 under Wine, $(wine "$work/decodebench.exe" "$sample" "$runs" 1 262144 | tr -d '\r')"
fi
