#!/usr/bin/env bash
# Installs what building and running need, then configures and builds into build/ (extra arguments go to
# CMake). Without arguments that say otherwise, the tests and benchmarks are left out: their tools come
# with scripts/test.sh, which builds them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
tests=(-DQUANDEL_BUILD_TESTS=OFF -DQUANDEL_BUILD_BENCHMARKS=OFF)
if [ -f build/CMakeCache.txt ]; then tests=(); fi # a configured build keeps its choice
cmake -S . -B build -G Ninja "${tests[@]}" "$@"
cmake --build build
