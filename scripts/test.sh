#!/usr/bin/env bash
# Sets up, builds and runs every test twice: in build/ with warnings as errors, and again in build-asan/
# under AddressSanitizer and UndefinedBehaviorSanitizer, where a finding or a leak fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

bash scripts/build.sh -DQUANDEL_WARNINGS_AS_ERRORS=ON
ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc)"

# Nothing runs the benchmarks here, so the sanitizer build leaves them out.
cmake -S . -B build-asan -G Ninja -DQUANDEL_WARNINGS_AS_ERRORS=ON -DQUANDEL_SANITIZE=address,undefined \
    -DQUANDEL_BUILD_BENCHMARKS=OFF
cmake --build build-asan
# tests/lsan.supp names the leaks of other people's libraries, each with its reason. Their code keeps no
# frame pointers: only the full unwinder shows the library call in which a leak was made.
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS="suppressions=$repo/tests/lsan.supp:print_suppressions=0" \
    ctest --test-dir build-asan --output-on-failure --timeout 1200 -j "$(nproc)"
