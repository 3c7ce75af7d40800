#!/usr/bin/env bash
# Stages the Wine Desk example in OUT_DIR: this folder's project, readme and
# sample note, and Wine's 32-bit Notepad and Minesweeper copied from the
# Wine packages of this machine (the repository keeps no binaries). Then
# builds OUT_DIR/wine-desk-setup.exe when BUILDER and ENGINE are given.
#
#   stage.sh OUT_DIR [BUILDER ENGINE]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:?usage: stage.sh OUT_DIR [BUILDER ENGINE]}
wine_programs=${WINE_PROGRAMS_DIR:-/usr/lib/i386-linux-gnu/wine/i386-windows}

mkdir -p "$out/programs"
cp "$here/brisolt.toml" "$here/README.txt" "$here/welcome.wdnote" "$out/"
for program in notepad.exe winemine.exe; do
  if [ ! -f "$wine_programs/$program" ]; then
    echo "stage.sh: $wine_programs/$program not found (the Debian package libwine:i386, which wine32 brings)" >&2
    exit 1
  fi
  cp "$wine_programs/$program" "$out/programs/"
done
if [ $# -ge 3 ]; then
  "$2" build "$out/brisolt.toml" --engine "$3" -o "$out/wine-desk-setup.exe"
fi
