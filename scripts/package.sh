#!/usr/bin/env bash
# Builds the release packages of Brisolt: brisolt_<version>_amd64.deb and
# brisolt-<version>-windows-x64.zip, in dist/ (or the folder given).
#   scripts/package.sh [output folder]
# The packages come from their own build tree (build-release/, or
# $BRISOLT_RELEASE_BUILD_DIR) without sanitizers and fuzzers, so the packaged
# builder depends on no sanitizer runtime.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BRISOLT_RELEASE_BUILD_DIR:-$root/build-release}
out=${1:-$root/dist}

BRISOLT_BUILD_DIR=$build BRISOLT_FUZZ=0 BRISOLT_SANITIZE=0 "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"

# The installer of the Windows kit, made with Brisolt itself.
version=$(sed -n 's/.*kEngineVersion\[\] = "\([0-9.]*\)".*/\1/p' "$root/installer/PayloadFormat.h")
sdk=$(mktemp -d)
trap 'rm -rf "$sdk"' EXIT
cp -r "$root/examples/brisolt-sdk/." "$sdk/"
rm -rf "$sdk/kit"
unzip -q "$out/brisolt-$version-windows-x64.zip" -d "$sdk/kit"
"$build/bin/brisolt-build" build "$sdk/brisolt.toml" --engine "$build/bin/brisolt-engine.exe" \
  -o "$out/brisolt-sdk-$version-setup.exe"
ls -l "$out"/brisolt*
