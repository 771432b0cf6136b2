#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the optimised build that ships,
# the debug build, an AddressSanitizer/UBSan build of everything but the window, and a short run
# of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh test fuzz

JOBS=${JOBS:-$(nproc)}  # a shared machine sets fewer
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  # Each test program of windows starts a private Xvfb server of its own
  # (tests/support/with_display.sh), so the suite needs no display and its tests none of each other.
  ctest --test-dir "$dir" -j "$JOBS" --output-on-failure
}

run_suite build/release -DCMAKE_BUILD_TYPE=Release
run_suite build/debug -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON \
  -DQUORVANE_BUILD_APP=OFF -DQUORVANE_BUILD_BENCH=OFF
# The fuzz targets of the clang build, each run for a few seconds from its seeds.
./scripts/build-fuzz.sh compiler_fuzzer evaluate_fuzzer prefs_fuzzer
ctest --test-dir build/fuzz -R '^fuzz_' -j 3 --output-on-failure
# The Debian package: built, checked by lintian and appstreamcli, installed with apt, the
# installed program driven end to end, then purged without a trace.
./scripts/package-test.sh
