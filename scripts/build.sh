#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (extra arguments go to CMake).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake -S . -B build -G Ninja "$@"
cmake --build build
