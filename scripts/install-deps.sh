#!/usr/bin/env bash
# Installs, idempotently, everything the build, the tests and the benchmarks need
# from Debian's packages. Works as root on a fresh Debian 12 machine, no stdin.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PKGS=(
  g++ cmake make ninja-build pkg-config
  clang libclang-rt-14-dev
  mingw-w64 g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine wine32:i386 wine64 xvfb xauth x11-utils python3
  libgtest-dev googletest
  libtomlplusplus-dev
  msitools wixl mingw-w64-tools fonts-dejavu-core
  osslsigncode openssl dpkg-dev unzip
)
OPTIONAL_PKGS=(nsis msitools wixl gzip lz4 xz-utils zstd time hyperfine openbox)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${BRISOLT_BENCH_DEPS:-0}" = 1 ]; then
  for p in "${OPTIONAL_PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -q </dev/null
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
