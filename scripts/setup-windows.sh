#!/usr/bin/env bash
# Installs what cross-building Quandel for Windows and testing it under Wine need, on Debian 12, and adds
# the source lines of Debian's own archive (deb-src) when none are there, for `apt-get source`.
# Idempotent: installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh

as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo "${as_root[@]}"); fi

refresh=0
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    # The same archive and suites as the binary packages, so that the sources match what is installed.
    src=/etc/apt/sources.list.d/quandel-deb-src.sources
    sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources | sed 's/^Types: deb$/Types: deb-src/' |
        "${as_root[@]}" tee "$src" >/dev/null
    refresh=1
fi

packages=(
  # the cross compiler (POSIX threads, which std::thread and Qt need) and windres
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  # zlib for Windows, which libxlsxwriter's workbooks need
  libz-mingw-w64-dev
  # unpacking Debian's source packages
  dpkg-dev
  # the Windows test programs' GoogleTest, built from its sources
  googletest
  # running and testing the Windows programs
  wine wine64 xvfb xauth
  # the installer, and the icon of the program and the installer (drawn from the SVG)
  nsis librsvg2-bin python3
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})) || ((refresh)); then
  "${as_root[@]}" apt-get update -q
fi
if ((${#missing[@]})); then
  echo "setup-windows: installing ${missing[*]}"
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
