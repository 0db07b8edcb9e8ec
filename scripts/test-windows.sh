#!/usr/bin/env bash
# Runs the Windows build's test programs under Wine (scripts/build-windows.sh makes them first when the
# build folder has none). The window tests run offscreen; `xvfb-run -a scripts/test-windows.sh` gives them
# a display of their own instead. Tests that start servers or run Linux tools stay on Linux (see
# tests/CMakeLists.txt).
#
#   scripts/test-windows.sh [build folder] [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-windows}")
shift || true
cache=${QUANDEL_WINDOWS_CACHE:-$HOME/.cache/quandel}
qt=$cache/qt-mingw-6.4.2

if [ ! -f "$out/CTestTestfile.cmake" ]; then
    bash scripts/build-windows.sh "$out"
fi

# A Wine prefix of the tests' own, made once, so that nothing of the user's own Wine set-up takes part.
export WINEPREFIX=$cache/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
    wineserver --wait
fi

# The DLLs the test programs load: the MinGW runtime and Qt's, found through Wine's own PATH.
winpath() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
export WINEPATH="$(winpath /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(winpath /usr/x86_64-w64-mingw32/lib);$(winpath "$qt/bin")"
export QT_PLUGIN_PATH=$(winpath "$qt/plugins")

ctest --test-dir "$out" --output-on-failure --timeout 600 "$@"
