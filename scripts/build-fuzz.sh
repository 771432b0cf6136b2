#!/usr/bin/env bash
# Builds the given targets of the clang build for libFuzzer: build/fuzz, every library
# instrumented and sanitized (QUORVANE_FUZZ).
#
#   scripts/build-fuzz.sh TARGET...
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_FUZZ=ON -DQUORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "$@"
