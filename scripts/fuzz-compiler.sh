#!/usr/bin/env bash
# Fuzzes the formula compiler with libFuzzer: builds the compiler_fuzzer target of the clang
# build (build/fuzz, -m32, AddressSanitizer and UBSan), then runs it.
#
#   scripts/fuzz-compiler.sh [seconds] [jobs]      (defaults: 600 seconds, 4 jobs)
#
# New inputs collect in build/fuzz/tests/fuzz/compiler_corpus, crashes in
# build/fuzz/tests/fuzz/findings, logs in build/fuzz/tests/fuzz/fuzz-<n>.log. The seed corpus is
# tests/fuzz/corpus. A finding is replayed with
#   ASAN_OPTIONS=handle_sigfpe=0 build/fuzz/tests/fuzz/compiler_fuzzer -handle_fpe=0 FILE
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh fuzz

seconds=${1:-600}
jobs=${2:-4}
./scripts/build-fuzz.sh compiler_fuzzer

# The x87 fault guard owns SIGFPE: neither libFuzzer nor ASan may take it over.
cd build/fuzz/tests/fuzz
ASAN_OPTIONS=handle_sigfpe=0 ./compiler_fuzzer -handle_fpe=0 -jobs="$jobs" -workers="$jobs" \
  -max_total_time="$seconds" -max_len=400 -dict=../../../../tests/fuzz/formula.dict \
  -artifact_prefix=findings/ -print_final_stats=1 compiler_corpus ../../../../tests/fuzz/corpus
