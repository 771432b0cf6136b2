#!/usr/bin/env bash
# Fuzzes the whole Evaluate command with libFuzzer: builds tests/fuzz/evaluate_fuzzer.cpp with
# clang (-m32, AddressSanitizer and UBSan) apart from the CMake builds, then runs it on a private
# Xvfb server (the program's window is created, never shown).
#
#   scripts/fuzz-evaluate.sh [seconds] [jobs]      (defaults: 600 seconds, 8 jobs)
#
# An input is the lower limit, NUL, the upper limit, NUL, the integrand. New inputs collect in
# build-fuzz-evaluate/corpus, crashes in build-fuzz-evaluate/findings, logs in
# build-fuzz-evaluate/fuzz-<n>.log. The seed corpus is tests/fuzz/evaluate_corpus. A finding is
# replayed with
#   xvfb-run -a env ASAN_OPTIONS=handle_sigfpe=0 build-fuzz-evaluate/evaluate_fuzzer -handle_fpe=0 FILE
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${IN_XVFB:-}" ]; then
  ./scripts/install-deps.sh fuzz
  IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

seconds=${1:-600}
jobs=${2:-8}
out=build-fuzz-evaluate
mkdir -p "$out/corpus" "$out/findings"

# The routines are GNU assembler source, which clang's own assembler does not read.
for routine in handlers special; do
  gcc -m32 -c -I. -Wa,--noexecstack "mathlib/$routine.S" -o "$out/$routine.o"
done
clang++ -m32 -std=c++17 -g -O1 -I. -DQUORVANE_HELP_DIR='"/usr/share/quorvane"' \
  -DQUORVANE_HELP_DIR_FROM_PROGRAM='"../share/quorvane"' \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  app/main_window.cpp app/evaluate_command.cpp app/start_program.cpp app/about.cpp app/picture.cpp \
  app/curve_sampler.cpp app/limit_texts.cpp \
  app/plot_window.cpp \
  compiler/language.cpp compiler/emitter.cpp compiler/driver.cpp mathlib/catalogue.cpp \
  quadrature/quadrature.cpp \
  platform/start_up.cpp platform/fpu.cpp platform/code_memory.cpp platform/conversions.cpp \
  platform/trace.cpp platform/forms.cpp platform/toolkit_options.cpp \
  platform/message_box.cpp \
  tests/support/gui_events.cpp tests/support/program_window.cpp tests/support/process_memory.cpp \
  tests/support/run_code.cpp \
  tests/endurance/evaluate_command.cpp tests/endurance/field_texts.cpp \
  tests/fuzz/evaluate_fuzzer.cpp \
  "$out/handlers.o" "$out/special.o" -lfltk_images -lfltk -o "$out/evaluate_fuzzer"

# The x87 fault guard owns SIGFPE: neither libFuzzer nor ASan may take it over.
cd "$out"
ASAN_OPTIONS=handle_sigfpe=0 ./evaluate_fuzzer -handle_fpe=0 -jobs="$jobs" -workers="$jobs" \
  -max_total_time="$seconds" -max_len=700 -timeout=10 -dict=../tests/fuzz/formula.dict \
  -artifact_prefix=findings/ -print_final_stats=1 corpus ../tests/fuzz/evaluate_corpus
