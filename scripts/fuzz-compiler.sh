#!/usr/bin/env bash
# Fuzzes the formula compiler with libFuzzer: builds tests/fuzz/compiler_fuzzer.cpp with clang
# (-m32, AddressSanitizer and UBSan) apart from the CMake builds, then runs it.
#
#   scripts/fuzz-compiler.sh [seconds] [jobs]      (defaults: 600 seconds, 4 jobs)
#
# New inputs collect in build-fuzz/corpus, crashes in build-fuzz/findings, logs in
# build-fuzz/fuzz-<n>.log. The seed corpus is tests/fuzz/corpus. A finding is replayed with
#   build-fuzz/compiler_fuzzer -handle_fpe=0 build-fuzz/findings/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh fuzz

seconds=${1:-600}
jobs=${2:-4}
out=build-fuzz
mkdir -p "$out/corpus" "$out/findings"

# The routines are GNU assembler source, which clang's own assembler does not read.
for routine in handlers special; do
  gcc -m32 -c -I. -Wa,--noexecstack "mathlib/$routine.S" -o "$out/$routine.o"
done
clang++ -m32 -std=c++17 -g -O1 -I. \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  compiler/language.cpp compiler/emitter.cpp compiler/driver.cpp mathlib/catalogue.cpp \
  platform/start_up.cpp platform/fpu.cpp platform/code_memory.cpp \
  tests/support/run_code.cpp tests/compiler/reference_evaluator.cpp tests/fuzz/compiler_fuzzer.cpp \
  "$out/handlers.o" "$out/special.o" -o "$out/compiler_fuzzer"

# The x87 fault guard owns SIGFPE: neither libFuzzer nor ASan may take it over.

cd "$out"
ASAN_OPTIONS=handle_sigfpe=0 ./compiler_fuzzer -handle_fpe=0 -jobs="$jobs" -workers="$jobs" \
  -max_total_time="$seconds" -max_len=400 -dict=../tests/fuzz/formula.dict \
  -artifact_prefix=findings/ -print_final_stats=1 corpus ../tests/fuzz/corpus
