#!/usr/bin/env bash
# Makes the Windows installer quandel-setup-<version>.exe from a Windows build (scripts/build-windows.sh makes
# it first when the build folder has no deployment folder), with Debian's makensis, for 64-bit Windows:
#
#   scripts/package-windows.sh [build folder]     (default: build-windows; the installer lands in its package/)
#
# The program folder is stripped of its debugging sections first; the shortcut's and the installer's icon is
# the program's. See packaging/windows/quandel.nsi for what the installer does.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
out=$(realpath -m "${1:-build-windows}")
bash scripts/setup-windows.sh
if [ ! -f "$out/deploy/quandel/quandel.exe" ]; then
    bash scripts/build-windows.sh "$out"
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
[ -n "$version" ] || { echo "package-windows: no project version in $out/CMakeCache.txt" >&2; exit 1; }

stage=$out/installer
rm -rf "$stage"
mkdir -p "$stage/program" "$out/package"
cp -r "$out/deploy/quandel/." "$stage/program/"
find "$stage/program" -type f \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# The program's own icon, as the build drew it for its resource (cmake/VersionInfo.cmake).
cp "$out/app/quandel.ico" "$stage/quandel.ico"

# The uninstaller's lines: each file, then each folder from the deepest, as Windows names them.
{
    (cd "$stage/program" && find . -type f | sort) | sed 's|^\./||; s|/|\\|g; s|.*|    Delete "$INSTDIR\\&"|'
    (cd "$stage/program" && find . -mindepth 1 -type d | sort -r) | sed 's|^\./||; s|/|\\|g; s|.*|    RMDir "$INSTDIR\\&"|'
} >"$stage/files.nsh"

setup=$out/package/quandel-setup-$version.exe
makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" \
    "$repo/packaging/windows/quandel.nsi"
echo "package-windows: $setup, $(du -k "$setup" | cut -f1) KiB (program folder $(du -sk "$stage/program" | cut -f1) KiB)"
