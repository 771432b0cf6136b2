#!/usr/bin/env bash
# Fuzzes the reader of the toolkit's preferences file with libFuzzer: builds
# tests/fuzz/prefs_fuzzer.cpp with clang (-m32, AddressSanitizer and UBSan) apart from the CMake
# builds, then runs it. It needs no display.
#
#   scripts/fuzz-prefs.sh [seconds] [jobs]      (defaults: 300 seconds, 4 jobs)
#
# New inputs collect in build-fuzz-prefs/corpus, crashes in build-fuzz-prefs/findings, logs in
# build-fuzz-prefs/fuzz-<n>.log. The seed corpus is tests/fuzz/prefs_corpus. A finding is
# replayed with
#   build-fuzz-prefs/prefs_fuzzer build-fuzz-prefs/findings/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh fuzz

seconds=${1:-300}
jobs=${2:-4}
out=build-fuzz-prefs
mkdir -p "$out/corpus" "$out/findings"

clang++ -m32 -std=c++17 -g -O1 -I. \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  platform/toolkit_options.cpp tests/fuzz/prefs_fuzzer.cpp -lfltk -o "$out/prefs_fuzzer"

cd "$out"
./prefs_fuzzer -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" -max_len=70000 \
  -artifact_prefix=findings/ -print_final_stats=1 corpus ../tests/fuzz/prefs_corpus
