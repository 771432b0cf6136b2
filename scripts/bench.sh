#!/usr/bin/env bash
# Builds the optimised program and every benchmark, runs them all in one go on a private X
# display (the start-up benchmark maps windows) and prints their tables: each row compares the
# contenders measured in this same run, by the median of their repetitions with the spread
# (min–max) beside it. Every program runs pinned to one core (BENCH_CPU, the last core unless
# given), and within a program the repetitions of all contenders are shuffled together, each
# after a warm-up (bench/bench_table.h). Extra arguments go to every Google Benchmark program
# (e.g. --benchmark_repetitions=15 or --benchmark_min_time=0.2). BENCH_PROGRAMS picks the programs by
# a pattern of their names (all of them, *_bench, unless given). mpmath's figures for the hard
# integrals are taken first, on the same core, and handed to hard_integrals_bench.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${IN_XVFB:-}" ]; then
  ./scripts/install-deps.sh bench
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j "$(nproc)" >/dev/null
  IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

cpu=${BENCH_CPU:-$(($(nproc) - 1))}
echo "## $(date -u +%Y-%m-%d) on $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, pinned to core $cpu"
mpmath_figures=$(mktemp)
trap 'rm -f "$mpmath_figures"' EXIT
for program in build/release/bench/${BENCH_PROGRAMS:-*_bench}; do
  if [ "$(basename "$program")" = hard_integrals_bench ]; then
    # Debian's python3 with its python3-mpmath (install-deps.sh), whatever else PATH finds first.
    taskset -c "$cpu" /usr/bin/python3 bench/hard_integrals_mpmath.py >"$mpmath_figures"
    export HARD_INTEGRALS_MPMATH=$mpmath_figures
  fi
  echo
  echo "## $(basename "$program")"
  arguments=("$@")
  [ "$(basename "$program")" = startup_bench ] && arguments=()  # its starts are its own protocol
  # The console report goes to standard error with the tables at its end; keep only the tables.
  taskset -c "$cpu" "$program" "${arguments[@]+"${arguments[@]}"}" 2>&1 >/dev/null | sed -n '/^### /,$p'
done
