#!/usr/bin/env bash
# Builds the Debian package of Quandel with CPack: scripts/package.sh [build-folder]
# Given a configured build folder (build/, which scripts/test.sh makes), brings it up to date and packages
# what it holds, stripped; given none, configures build-release/ as a Release build without the tests and
# benchmarks. The .deb lands in <build-folder>/package/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh --package

if [ $# -ge 1 ]; then
    build=$1
    if [ ! -f "$build/CMakeCache.txt" ]; then
        echo "package: $build is not a configured build folder" >&2
        exit 1
    fi
    # A sanitizer build needs its run-time libraries and is no program to hand out.
    if grep -q '^QUANDEL_SANITIZE:STRING=.\+' "$build/CMakeCache.txt"; then
        echo "package: $build is built with sanitizers" >&2
        exit 1
    fi
else
    build=build-release
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUANDEL_BUILD_TESTS=OFF \
        -DQUANDEL_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build"
(cd "$build" && cpack -G DEB)
ls -1 "$build"/package/*.deb
