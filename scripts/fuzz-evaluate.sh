#!/usr/bin/env bash
# Fuzzes the whole Evaluate command with libFuzzer: builds the evaluate_fuzzer target of the
# clang build (build/fuzz, -m32, AddressSanitizer and UBSan), then runs it on a private Xvfb
# server (the program's window is created, never shown).
#
#   scripts/fuzz-evaluate.sh [seconds] [jobs]      (defaults: 600 seconds, 8 jobs)
#
# An input is the lower limit, NUL, the upper limit, NUL, the integrand. New inputs collect in
# build/fuzz/tests/fuzz/evaluate_corpus, crashes in build/fuzz/tests/fuzz/findings, logs in
# build/fuzz/tests/fuzz/fuzz-<n>.log. The seed corpus is tests/fuzz/evaluate_corpus. A finding
# is replayed with
#   tests/support/with_display.sh env ASAN_OPTIONS=handle_sigfpe=0 \
#     build/fuzz/tests/fuzz/evaluate_fuzzer -handle_fpe=0 FILE
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh fuzz

seconds=${1:-600}
jobs=${2:-8}
./scripts/build-fuzz.sh evaluate_fuzzer

# The x87 fault guard owns SIGFPE: neither libFuzzer nor ASan may take it over.
cd build/fuzz/tests/fuzz
ASAN_OPTIONS=handle_sigfpe=0 ../../../../tests/support/with_display.sh ./evaluate_fuzzer \
  -handle_fpe=0 -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" -max_len=700 \
  -timeout=10 -dict=../../../../tests/fuzz/formula.dict -artifact_prefix=findings/ \
  -print_final_stats=1 evaluate_corpus ../../../../tests/fuzz/evaluate_corpus
