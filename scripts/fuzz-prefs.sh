#!/usr/bin/env bash
# Fuzzes the reader of the toolkit's preferences file with libFuzzer: builds the prefs_fuzzer
# target of the clang build (build/fuzz, -m32, AddressSanitizer and UBSan), then runs it. It
# needs no display.
#
#   scripts/fuzz-prefs.sh [seconds] [jobs]      (defaults: 300 seconds, 4 jobs)
#
# New inputs collect in build/fuzz/tests/fuzz/prefs_corpus, crashes in
# build/fuzz/tests/fuzz/findings, logs in build/fuzz/tests/fuzz/fuzz-<n>.log. The seed corpus is
# tests/fuzz/prefs_corpus. A finding is replayed with
#   build/fuzz/tests/fuzz/prefs_fuzzer FILE
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh fuzz

seconds=${1:-300}
jobs=${2:-4}
./scripts/build-fuzz.sh prefs_fuzzer

cd build/fuzz/tests/fuzz
./prefs_fuzzer -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" -max_len=70000 \
  -artifact_prefix=findings/ -print_final_stats=1 prefs_corpus ../../../../tests/fuzz/prefs_corpus
