#!/usr/bin/env bash
# Sets up, builds and runs every test: in build/ with warnings as errors, again in build-asan/ under
# AddressSanitizer and UndefinedBehaviorSanitizer, where a finding or a leak fails its test, and then the
# Windows leg: the cross build in build-windows/, its test programs under Wine, the installer and its test.
#
# QUANDEL_SKIP_WINDOWS=1 leaves the Windows leg out, for a quick run by hand; CI (CI set) always runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

bash scripts/setup-debian.sh --tests
bash scripts/build.sh -DQUANDEL_WARNINGS_AS_ERRORS=ON -DQUANDEL_BUILD_TESTS=ON -DQUANDEL_BUILD_BENCHMARKS=ON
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

if [ -n "${QUANDEL_SKIP_WINDOWS:-}" ] && [ -z "${CI:-}" ]; then
    echo "test: the Windows leg left out (QUANDEL_SKIP_WINDOWS)"
    exit 0
fi
# Qt for Windows is built once into the cache (~/.cache/quandel); later runs rebuild Quandel alone. Under
# Wine a test program that hangs (Wine's start now and then does) runs once more after its time-out; one
# that fails, fails.
start=$(date +%s)
bash scripts/build-windows.sh build-windows
bash scripts/package-windows.sh build-windows
bash scripts/test-windows.sh build-windows --timeout 300 --repeat after-timeout:2
echo "test: the Windows leg took $(($(date +%s) - start)) s"
